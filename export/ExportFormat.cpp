#include "export/ExportFormat.h"

#include <QStringList>

const QList<ExportFormat>& ExportFormats()
{
    static const QList<ExportFormat> formats {
        {ExportType::Text, QStringLiteral("文本文件(*.txt)"), QStringLiteral("txt")},
        {ExportType::Csv, QStringLiteral("文本交换文件(*.csv)"), QStringLiteral("csv")},
        {ExportType::Html, QStringLiteral("htm文件(*.htm)"), QStringLiteral("htm")},
        {ExportType::Rtf, QStringLiteral("副文本文件(*.rtf)"), QStringLiteral("rtf")},
        {ExportType::Excel, QStringLiteral("Excel工作簿(*.xls)"), QStringLiteral("xls")},
        {ExportType::Xlsx, QStringLiteral("Excel工作簿(*.xlsx)"), QStringLiteral("xlsx")},
    };
    return formats;
}

const ExportFormat& ExportFormatOf(ExportType type)
{
    return ExportFormats().at(int(type) - 1);
}

QString ExportDialogFilter()
{
    QStringList filters;
    for (const ExportFormat& format : ExportFormats())
        filters << format.description;
    return filters.join(QStringLiteral(";;"));
}

std::optional<ExportType> ExportTypeOfFilter(const QString& filter)
{
    for (const ExportFormat& format : ExportFormats()) {
        if (format.description == filter)
            return format.type;
    }
    return std::nullopt;
}

std::optional<ExportType> ExportTypeOfFileName(const QString& fileName)
{
    for (const ExportFormat& format : ExportFormats()) {
        if (fileName.endsWith(u'.' + format.extension, Qt::CaseInsensitive))
            return format.type;
    }
    return std::nullopt;
}

ExportType ChosenExportType(const QString& chosenName, ExportType filterType)
{
    return ExportTypeOfFileName(chosenName).value_or(filterType);
}

QString ExportFileName(const QString& chosenName, ExportType type)
{
    const QString suffix = u'.' + ExportFormatOf(type).extension;
    if (chosenName.endsWith(suffix, Qt::CaseInsensitive))
        return chosenName;
    return chosenName + suffix;
}

QString ExportProposedName(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral("_电子发票报销记录");
}
