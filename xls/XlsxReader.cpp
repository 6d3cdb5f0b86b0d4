#include "xls/XlsxReader.h"

#include "xls/CellText.h"
#include "xls/SheetCells.h"
#include "xls/XlsxText.h"
#include "xls/ZipParts.h"

#include <QDateTime>
#include <QDir>
#include <QXmlStreamReader>

namespace Xls {
namespace {

// The largest sheet a .xlsx workbook holds.
constexpr int MaxRows = 1'048'576;
constexpr int MaxColumns = 16'384;

const QString Damaged = QStringLiteral("工作簿文件不完整或已损坏");

[[noreturn]] void damaged(const QString& part, const QString& detail = {})
{
    throw XlsError(Damaged + QStringLiteral("：") + part + (detail.isEmpty() ? QString() : QStringLiteral("：") + detail));
}

// Reads a part's XML; a document type declaration has no place in a package,
// and elements nest at most MaxNesting deep (the reader keeps every open one).
class PartReader : public QXmlStreamReader {
public:
    static constexpr int MaxNesting = 64;

    PartReader(const QByteArray& xml, const QString& part) : QXmlStreamReader(xml), part_(part) {}
    // The next token; a start element one level deeper, an end element one level up.
    TokenType next()
    {
        const TokenType token = readNext();
        if (token == StartElement)
            enter(depth_);
        else if (token == EndElement)
            --depth_;
        else if (token == DTD)
            damaged(part_, QStringLiteral("含有文档类型声明"));
        return token;
    }
    // The next start element, or false at the end of the part.
    bool nextStart()
    {
        while (!atEnd()) {
            if (next() == StartElement)
                return true;
        }
        if (hasError())
            damaged(part_, errorString());
        return false;
    }
    // The texts of the <t> elements up to the end of the current element,
    // phonetic runs (<rPh>) left out: a shared or inline rich text.
    QString richText()
    {
        QString text;
        int depth = 1, phonetic = 0;
        while (depth > 0 && !atEnd()) {
            const TokenType token = readNext();
            if (token == StartElement) {
                enter(depth);
                if (name() == u"rPh")
                    ++phonetic;
                else if (name() == u"t" && phonetic == 0) {
                    text += XlsxText::decoded(readElementText());
                    --depth;
                }
            } else if (token == EndElement) {
                --depth;
                if (name() == u"rPh")
                    --phonetic;
            }
        }
        if (hasError())
            damaged(part_, errorString());
        return text;
    }
    // Passes over the current element and everything in it.
    void skipElement()
    {
        int depth = 1;
        while (depth > 0 && !atEnd()) {
            const TokenType token = readNext();
            if (token == StartElement)
                enter(depth);
            else if (token == EndElement)
                --depth;
        }
    }
    // The current element (started by nextStart) ended.
    void leave() { --depth_; }
    const QString& part() const { return part_; }

private:
    // One level deeper, counted from the part's root or from a nested walk.
    void enter(int& depth)
    {
        if (++depth + (&depth == &depth_ ? 0 : depth_) > MaxNesting)
            throw XlsError(QStringLiteral("工作簿无法读取：%1 中的元素嵌套超过 %2 层").arg(part_).arg(MaxNesting));
    }

    QString part_;
    int depth_ = 0;
};

struct Relationship {
    QString type;
    QString target;  // the part's name in the archive
};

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

QString relationshipsOf(const QString& part)
{
    const QString folder = folderOf(part);
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + part.mid(part.lastIndexOf(u'/') + 1)
        + QStringLiteral(".rels");
}

QHash<QString, Relationship> readRelationships(ZipParts& zip, const QString& part)
{
    const QString name = relationshipsOf(part);
    PartReader xml(zip.read(name), name);
    QHash<QString, Relationship> relationships;
    while (xml.nextStart()) {
        if (xml.name() != u"Relationship")
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (a.value(QLatin1StringView("TargetMode")) == u"External")
            continue;
        relationships.insert(a.value(QLatin1StringView("Id")).toString(),
                             {a.value(QLatin1StringView("Type")).toString(), resolve(folderOf(part), a.value(QLatin1StringView("Target")).toString())});
    }
    return relationships;
}

// The relationship's type ends in its kind: ".../worksheet", ".../sharedStrings".
QString partOfKind(const QHash<QString, Relationship>& relationships, QStringView kind)
{
    for (const Relationship& r : relationships) {
        if (r.type.endsWith(u'/' + kind.toString()))
            return r.target;
    }
    return {};
}

struct SheetPart {
    QString name;
    QString part;
};

struct Workbook {
    QList<SheetPart> sheets;
    bool dateMode1904 = false;
    QStringList strings;
    CellText::DateFormats dates;
};

QString workbookPart(ZipParts& zip)
{
    if (!zip.contains(QStringLiteral("_rels/.rels")))
        throw XlsError(QStringLiteral("不是Excel工作簿：压缩包中没有工作簿的目录(_rels/.rels)"));
    const QString part = partOfKind(readRelationships(zip, QString()), u"officeDocument");
    if (part.isEmpty() || !zip.contains(part))
        throw XlsError(QStringLiteral("不是Excel工作簿：压缩包中没有工作簿(workbook.xml)"));
    return part;
}

void readSheetList(ZipParts& zip, const QString& part, const QHash<QString, Relationship>& relationships,
                   Workbook* book)
{
    PartReader xml(zip.read(part), part);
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
                    damaged(part, QStringLiteral("两个工作表指向同一部分 %1").arg(r.target));
            }
            book->sheets.append({a.value(QLatin1StringView("name")).toString(), r.target});
        }
    }
    if (book->sheets.isEmpty())
        throw XlsError(QStringLiteral("工作簿中没有工作表"));
}

void readSharedStrings(ZipParts& zip, const QString& part, const ReadLimits& limits, QStringList* strings)
{
    PartReader xml(zip.read(part), part);
    qint64 characters = 0;
    while (xml.nextStart()) {
        if (xml.name() != u"si")
            continue;
        if (strings->size() >= limits.cells)
            throw XlsError(QStringLiteral("工作簿太大：共用文本超过%1条").arg(limits.cells));
        strings->append(xml.richText());
        xml.leave();
        characters += strings->last().size();
        if (characters > limits.sharedStringCharacters)
            throw XlsError(QStringLiteral("工作簿太大：共用文本超过%1个字符").arg(limits.sharedStringCharacters));
    }
}

void readStyles(ZipParts& zip, const QString& part, CellText::DateFormats* dates)
{
    PartReader xml(zip.read(part), part);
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
            dates->addFormat(a.value(QLatin1StringView("numFmtId")).toInt(), a.value(QLatin1StringView("formatCode")).toString());
        else if (xml.name() == u"xf" && inCellFormats)
            dates->addXf(a.value(QLatin1StringView("numFmtId")).toInt());
    }
    if (xml.hasError())
        damaged(part, xml.errorString());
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
    SheetReader(const Workbook& book, PartReader& xml, SheetCells& cells) : book_(book), xml_(xml), cells_(cells) {}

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
            damaged(xml_.part(), QStringLiteral("行号“%1”").arg(r));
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
            damaged(xml_.part(), QStringLiteral("单元格“%1”").arg(reference));
        }
        const QString type = a.value(QLatin1StringView("t")).toString();
        const int style = a.value(QLatin1StringView("s")).toInt();
        QString value;
        bool hasValue = false;
        while (xml_.readNextStartElement()) {
            if (xml_.name() == u"v") {
                value = xml_.readElementText();
                hasValue = true;
            } else if (xml_.name() == u"is") {
                value = xml_.richText();
                hasValue = true;
            } else {
                xml_.skipElement();
            }
        }
        if (xml_.hasError())
            damaged(xml_.part(), xml_.errorString());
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
                damaged(xml_.part(), QStringLiteral("共用文本“%1”").arg(value));
            return book_.strings[index];
        }
        if (type == u"str")
            return XlsxText::decoded(value);
        if (type == u"inlineStr" || type == u"e")
            return value;
        if (type == u"b")
            return value.trimmed() == u"1" || value.trimmed() == u"true" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (type == u"d")
            return isoDateText(value.trimmed());
        bool ok = false;
        const double number = value.trimmed().toDouble(&ok);
        if (!ok)
            damaged(xml_.part(), QStringLiteral("数字“%1”").arg(value));
        return book_.dates.isDate(style) ? CellText::dateText(number, book_.dateMode1904) : CellText::plainDecimal(number);
    }

    const Workbook& book_;
    PartReader& xml_;
    SheetCells& cells_;
    int row_ = -1, column_ = -1;
};

}  // namespace

QList<Sheet> readXlsxSheets(const QByteArray& bytes, const ReadLimits& limits)
{
    ZipParts zip(bytes, limits.partBytes, 4 * limits.partBytes);
    const QString part = workbookPart(zip);
    Workbook book;
    const QHash<QString, Relationship> relationships = readRelationships(zip, part);
    readSheetList(zip, part, relationships, &book);
    if (const QString strings = partOfKind(relationships, u"sharedStrings"); !strings.isEmpty())
        readSharedStrings(zip, strings, limits, &book.strings);
    if (const QString styles = partOfKind(relationships, u"styles"); !styles.isEmpty())
        readStyles(zip, styles, &book.dates);

    qint64 budget = limits.cells;
    QList<Sheet> sheets;
    for (const SheetPart& sheetPart : std::as_const(book.sheets)) {
        if (!zip.contains(sheetPart.part))
            damaged(sheetPart.part, QStringLiteral("缺少这一部分"));
        PartReader xml(zip.read(sheetPart.part), sheetPart.part);
        SheetCells cells(limits, MaxRows, MaxColumns, &budget);
        SheetReader(book, xml, cells).read();
        Sheet sheet;
        sheet.name = sheetPart.name;
        cells.toSheet(&sheet);
        sheets.append(std::move(sheet));
    }
    return sheets;
}

}  // namespace Xls
