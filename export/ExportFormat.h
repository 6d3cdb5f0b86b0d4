#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The file types the export offers, numbered as the save dialog's filter index.
// Excel is the Excel 97-2003 workbook (.xls), Xlsx the Office Open XML one.
enum class ExportType { Text = 1, Csv = 2, Html = 3, Rtf = 4, Excel = 5, Xlsx = 6 };

struct ExportFormat {
    ExportType type;
    QString description;  // the filter shown in the save dialog
    QString extension;  // without the dot
};

// The types in filter index order.
const QList<ExportFormat>& ExportFormats();
const ExportFormat& ExportFormatOf(ExportType type);
// The save dialog's filter text and the type preselected in it.
QString ExportDialogFilter();
inline constexpr ExportType PreselectedExportType = ExportType::Excel;
// The type of a filter the operator picked; none for an unknown filter.
std::optional<ExportType> ExportTypeOfFilter(const QString& filter);

// The type a file name's extension names (letter case ignored); none for another.
std::optional<ExportType> ExportTypeOfFileName(const QString& fileName);

// The type of the export: the one a known extension typed at the end of the
// chosen name names (name.xlsx while .xls was selected), else the filter's.
ExportType ChosenExportType(const QString& chosenName, ExportType filterType);

// The chosen name with "." and the type's extension, added only when the name
// does not end in it already.
QString ExportFileName(const QString& chosenName, ExportType type);
// "yyyyMMddHHmmss" of the time followed by "_电子发票报销记录".
QString ExportProposedName(const QDateTime& time);
