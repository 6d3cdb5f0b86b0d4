#pragma once
#include "xls/CellText.h"
#include "xls/WorkbookSource.h"
#include "xls/XlsxPartReader.h"

#include <QHash>

class QIODevice;

// The readers of the XML parts of an .xlsx package, each over the part's
// bytes as a device (unpacked as it is read) and its name in the package.
// Each throws XlsError naming the part.
namespace Xls::XlsxParts {

struct Relationship {
    QString type;
    QString target;  // the part's name in the package
};

struct SheetPart {
    QString name;
    QString part;
};

// What the workbook's own parts say, which every sheet needs.
struct Workbook {
    QList<SheetPart> sheets;
    bool dateMode1904 = false;
    QStringList strings;
    CellText::DateFormats dates;
};

// The part's name of the relationships of a part ("" for the package's own).
QString relationshipsOf(const QString& part);
// The relationships of sourcePart, read from its relationships part xml.
QHash<QString, Relationship> readRelationships(
    QIODevice* xml, const QString& name, const QString& sourcePart, ElementBudget* elements = nullptr);
// The target of the relationship whose type ends in kind (".../worksheet").
QString partOfKind(const QHash<QString, Relationship>& relationships, QStringView kind);
// The worksheets the workbook part lists, and its date system.
void readSheetList(QIODevice* xml, const QString& name, const QHash<QString, Relationship>& relationships,
    Workbook* book, ElementBudget* elements = nullptr);
void readSharedStrings(QIODevice* xml, const QString& name, const ReadLimits& limits, QStringList* strings,
    ElementBudget* elements = nullptr);
void readStyles(QIODevice* xml, const QString& name, const ReadLimits& limits, CellText::DateFormats* dates,
    ElementBudget* elements = nullptr);
// The rows a worksheet part's <dimension> declares, read up to its cells; 0 without one.
int readDimension(QIODevice* xml, const QString& name);
// The cells of a worksheet part, made text with the workbook's shared texts and formats.
void readSheet(QIODevice* xml, const QString& name, const Workbook& book, const ReadLimits& limits, CellSink& cells,
    ElementBudget* elements = nullptr);

}  // namespace Xls::XlsxParts
