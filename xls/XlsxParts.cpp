#include "xls/XlsxParts.h"

#include "xls/XlsxPartReader.h"
#include "xls/XlsxText.h"

#include <QDateTime>
#include <QDir>

namespace Xls::XlsxParts {
namespace {

// The largest sheet a .xlsx workbook holds.
constexpr int MaxRows = 1'048'576;
constexpr int MaxColumns = 16'384;

// The part a relationship points to: relative to the source part's folder,
// or from the package root when it starts with "/".
QString resolve(const QString& sourceFolder, const QString& target)
{
    const QString path = target.startsWith(u'/') || sourceFolder.isEmpty() ? target.mid(target.startsWith(u'/') ? 1 : 0)
                                                                           : sourceFolder + u'/' + target;
    return QDir::cleanPath(path);
}

QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

// "B12" as column 1, row 11; false when it is no cell reference.
bool cellReference(QStringView reference, int* row, int* column)
{
    qsizetype i = 0;
    qint64 c = 0, r = 0;
    for (; i < reference.size() && reference[i] >= u'A' && reference[i] <= u'Z' && c <= MaxColumns; ++i)
        c = c * 26 + (reference[i].unicode() - 'A' + 1);
    if (i == 0 || i == reference.size())
        return false;
    for (; i < reference.size() && reference[i] >= u'0' && reference[i] <= u'9' && r <= MaxRows; ++i)
        r = r * 10 + (reference[i].unicode() - '0');
    if (i != reference.size() || c > MaxColumns || r > MaxRows || r == 0)
        return false;
    *row = int(r - 1);
    *column = int(c - 1);
    return true;
}

// An ISO 8601 date cell (t="d") in the form the date cells of numbers take.
QString isoDateText(const QString& value)
{
    const QDateTime time = QDateTime::fromString(value, Qt::ISODate);
    if (time.isValid())
        return CellText::dateText(time.date(), QTime(0, 0).addSecs(time.time().msecsSinceStartOfDay() / 1000));
    const QDate date = QDate::fromString(value, Qt::ISODate);
    return date.isValid() ? CellText::dateText(date, QTime(0, 0)) : value;
}

class SheetReader {
public:
    SheetReader(const Workbook& book, const ReadLimits& limits, XlsxPartReader& xml, CellSink& cells)
        : book_(book), limits_(limits), xml_(xml), cells_(cells)
    {
    }

    void read()
    {
        while (xml_.nextStart()) {
            if (xml_.name() == u"row")
                startRow();
            else if (xml_.name() == u"c")
                readCell();
        }
    }

private:
    void startRow()
    {
        const QStringView r = xml_.attributes().value(QLatin1StringView("r"));
        bool ok = true;
        const int number = r.isEmpty() ? row_ + 2 : r.toInt(&ok);
        if (!ok || number < 1 || number > MaxRows)
            xml_.damaged(QStringLiteral("行号“%1”").arg(r));
        row_ = number - 1;
        column_ = -1;
    }

    void readCell()
    {
        const QXmlStreamAttributes a = xml_.attributes();
        const QStringView reference = a.value(QLatin1StringView("r"));
        if (reference.isEmpty()) {
            ++column_;
        } else if (!cellReference(reference, &row_, &column_)) {
            xml_.damaged(QStringLiteral("单元格“%1”").arg(reference));
        }
        if (row_ < 0 || column_ >= MaxColumns)
            xml_.damaged(QStringLiteral("第 %1 行第 %2 列").arg(row_ + 1).arg(column_ + 1));
        const QString type = a.value(QLatin1StringView("t")).toString();
        const int style = a.value(QLatin1StringView("s")).toInt();
        QString value;
        bool hasValue = false;
        while (xml_.nextChild()) {
            if (xml_.name() == u"v") {
                value = xml_.readElementText();
                hasValue = true;
            } else if (xml_.name() == u"is") {
                value = xml_.richText(limits_.sharedStringCharacters);
                if (value.size() > limits_.sharedStringCharacters)
                    throw XlsError(
                        QStringLiteral("工作簿太大：单元格文本超过%1个字符").arg(limits_.sharedStringCharacters));
                hasValue = true;
            } else {
                xml_.skipElement();
            }
        }
        xml_.leave();
        if (hasValue)
            cells_.put(row_, column_, text(type, style, value));
    }

    QString text(const QString& type, int style, const QString& value) const
    {
        if (type == u"s") {
            bool ok = false;
            const int index = value.toInt(&ok);
            if (!ok || index < 0 || index >= book_.strings.size())
                xml_.damaged(QStringLiteral("共用文本“%1”").arg(value));
            return book_.strings[index];
        }
        if (type == u"str")
            return XlsxText::decoded(value);
        if (type == u"inlineStr" || type == u"e")
            return value;
        if (type == u"b")
            return value.trimmed() == u"1" || value.trimmed() == u"true" ? QStringLiteral("TRUE")
                                                                         : QStringLiteral("FALSE");
        if (type == u"d")
            return isoDateText(value.trimmed());
        bool ok = false;
        const double number = value.trimmed().toDouble(&ok);
        if (!ok)
            xml_.damaged(QStringLiteral("数字“%1”").arg(value));
        return book_.dates.isDate(style) ? CellText::dateText(number, book_.dateMode1904)
                                         : CellText::plainDecimal(number);
    }

    const Workbook& book_;
    const ReadLimits& limits_;
    XlsxPartReader& xml_;
    CellSink& cells_;
    int row_ = -1, column_ = -1;
};

}  // namespace

QString relationshipsOf(const QString& part)
{
    const QString folder = folderOf(part);
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") +
        part.mid(part.lastIndexOf(u'/') + 1) + QStringLiteral(".rels");
}

QHash<QString, Relationship> readRelationships(
    QIODevice* device, const QString& name, const QString& sourcePart, ElementBudget* elements)
{
    XlsxPartReader xml(device, name, elements);
    QHash<QString, Relationship> relationships;
    while (xml.nextStart()) {
        if (xml.name() != u"Relationship")
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (a.value(QLatin1StringView("TargetMode")) == u"External")
            continue;
        relationships.insert(a.value(QLatin1StringView("Id")).toString(),
            {a.value(QLatin1StringView("Type")).toString(),
                resolve(folderOf(sourcePart), a.value(QLatin1StringView("Target")).toString())});
    }
    return relationships;
}

QString partOfKind(const QHash<QString, Relationship>& relationships, QStringView kind)
{
    for (const Relationship& r : relationships) {
        if (r.type.endsWith(u'/' + kind.toString()))
            return r.target;
    }
    return {};
}

void readSheetList(QIODevice* device, const QString& name, const QHash<QString, Relationship>& relationships,
    Workbook* book, ElementBudget* elements)
{
    XlsxPartReader xml(device, name, elements);
    while (xml.nextStart()) {
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == u"workbookPr") {
            const QStringView mode = a.value(QLatin1StringView("date1904"));
            book->dateMode1904 = mode == u"1" || mode == u"true";
        } else if (xml.name() == u"sheet") {
            QString id;
            for (const QXmlStreamAttribute& attribute : a) {
                if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty())
                    id = attribute.value().toString();
            }
            const Relationship r = relationships.value(id);
            if (!r.type.endsWith(u"/worksheet"))  // chart and dialog sheets hold no cells
                continue;
            // Two entries of one part would read it twice, as often as a file repeats them.
            for (const SheetPart& sheet : std::as_const(book->sheets)) {
                if (sheet.part.compare(r.target, Qt::CaseInsensitive) == 0)
                    xml.damaged(QStringLiteral("两个工作表指向同一部分 %1").arg(r.target));
            }
            book->sheets.append({a.value(QLatin1StringView("name")).toString(), r.target});
        }
    }
    if (book->sheets.isEmpty())
        throw XlsError(QStringLiteral("工作簿中没有工作表"));
}

void readSharedStrings(
    QIODevice* device, const QString& name, const ReadLimits& limits, QStringList* strings, ElementBudget* elements)
{
    XlsxPartReader xml(device, name, elements);
    qint64 characters = 0;
    while (xml.nextStart()) {
        if (xml.name() != u"si")
            continue;
        if (strings->size() >= limits.sharedStrings)
            throw XlsError(QStringLiteral("工作簿太大：共用文本超过%1条").arg(limits.sharedStrings));
        strings->append(xml.richText(limits.sharedStringCharacters - characters));
        xml.leave();
        characters += strings->last().size();
        if (characters > limits.sharedStringCharacters)
            throw XlsError(QStringLiteral("工作簿太大：共用文本超过%1个字符").arg(limits.sharedStringCharacters));
    }
}

void readStyles(QIODevice* device, const QString& name, const ReadLimits& limits, CellText::DateFormats* dates,
    ElementBudget* elements)
{
    XlsxPartReader xml(device, name, elements);
    *dates = CellText::DateFormats(limits.formats);
    bool inCellFormats = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.next();
        if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs")
            inCellFormats = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == u"cellXfs")
            inCellFormats = true;
        else if (xml.name() == u"numFmt")
            dates->addFormat(
                a.value(QLatin1StringView("numFmtId")).toInt(), a.value(QLatin1StringView("formatCode")).toString());
        else if (xml.name() == u"xf" && inCellFormats)
            dates->addXf(a.value(QLatin1StringView("numFmtId")).toInt());
    }
    xml.checkEnd();
}

void readSheet(QIODevice* device, const QString& name, const Workbook& book, const ReadLimits& limits, CellSink& cells,
    ElementBudget* elements)
{
    XlsxPartReader xml(device, name, elements);
    SheetReader(book, limits, xml, cells).read();
}

}  // namespace Xls::XlsxParts
