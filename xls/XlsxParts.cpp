/*
 * Turns the XML parts of a workbook package into sheet names, shared texts, date formats and, in
 * the end, cells of plain text. The small parts are pulled through XlsxPartReader; the shared
 * texts and the sheets are pushed by XlsxPartParser into handlers that keep their place by element
 * depth. Relationships come first, since they give the targets of the other parts. The shared
 * texts, styles and date system must be in the Workbook before readSheet runs, because its cells
 * refer to texts and formats by index.
 */
#include "xls/XlsxParts.h"

#include "xls/XlsxPartParser.h"
#include "xls/XlsxPartReader.h"
#include "xls/XlsxText.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>
#include <string>
#include <string_view>

namespace Xls::XlsxParts {
namespace {

// The largest sheet a .xlsx workbook holds.
constexpr int MaxRows = 1'048'576;
constexpr int MaxColumns = 16'384;

// The part a relationship points to: relative to the source part's folder,
// or from the package root when it starts with "/".
QString resolve(const QString& sourceFolder, const QString& target)
{
    // From "xl", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", while "/xl/styles.xml"
    // loses only its slash. cleanPath then folds any "..", so that the result can match a name in
    // the package.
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
bool cellReference(std::string_view reference, int* row, int* column)
{
    size_t i = 0;
    qint64 c = 0, r = 0;
    // Letters count in base 26 without a zero: "AA" is 1, then 1 * 26 + 1 = 27, which is column 26
    // from zero. Both loops stop once past the sheet's bounds, so a long reference cannot
    // overflow; the characters left over or the range check then refuse it. The outputs are
    // written only on success.
    for (; i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z' && c <= MaxColumns; ++i)
        c = c * 26 + (reference[i] - 'A' + 1);
    if (i == 0 || i == reference.size())
        return false;
    for (; i < reference.size() && reference[i] >= '0' && reference[i] <= '9' && r <= MaxRows; ++i)
        r = r * 10 + (reference[i] - '0');
    if (i != reference.size() || c > MaxColumns || r > MaxRows || r == 0)
        return false;
    *row = int(r - 1);
    *column = int(c - 1);
    return true;
}

// An ISO 8601 date cell (t="d") in the form the date cells of numbers take.
QString isoDateText(const QString& value)
{
    // Fractions of a second are dropped, and a value Qt reads neither as a time nor as a date is
    // returned unchanged.
    const QDateTime time = QDateTime::fromString(value, Qt::ISODate);
    if (time.isValid())
        return CellText::dateText(time.date(), QTime(0, 0).addSecs(time.time().msecsSinceStartOfDay() / 1000));
    const QDate date = QDate::fromString(value, Qt::ISODate);
    return date.isValid() ? CellText::dateText(date, QTime(0, 0)) : value;
}

// A text's characters, with what they cost kept within a limit: gathering
// stops once the text is longer than the limit, and the caller refuses it.
class RichText {
public:
    void startRun() { run_.clear(); }
    void addToRun(std::string_view piece) { run_.append(piece.data(), qsizetype(piece.size())); }
    void endRun(qint64 maxCharacters)
    {
        // Decoding waits for the end of the run, because expat may hand over one text in several
        // pieces.
        const QString decoded = XlsxText::decoded(QString::fromUtf8(run_));
        // The length is tested before adding, so the text may pass the limit by one run, which is
        // how the caller notices. With a limit of 10, 8 characters and a run of 5 make 13; later
        // runs are then dropped.
        if (text_.size() <= maxCharacters)
            text_ += decoded;
    }
    // Leaves the text empty, ready for the next rich text.
    QString take() { return std::exchange(text_, {}); }

private:
    QByteArray run_;
    QString text_;
};

// The texts of the <t> elements of a shared or inline rich text (an <si> or
// <is> element), phonetic runs (<rPh>) left out; a <t> holds text alone.
class RichTextWalk {
public:
    explicit RichTextWalk(XlsxPartParser& xml) : xml_(xml) { }

    bool active() const { return depth_ > 0; }
    // Must be called while the <si> or <is> is starting, when the parser's depth is that element's
    // own. A depth of 0 stands for no open rich text.
    void begin() { depth_ = xml_.depth(); }
    // An element inside the rich text starts; false when it is its end.
    void start(std::string_view name)
    {
        // Refusing elements inside a <t> is what lets end take the next end tag after a run starts
        // as that of the <t>.
        if (inRun_)
            xml_.damaged(QStringLiteral("文本中含有元素"));
        if (name == "rPh")
            ++phonetic_;
        else if (name == "t" && phonetic_ == 0)
            inRun_ = true, text_.startRun();
    }
    // True when the rich text itself ended.
    bool end(std::string_view name, qint64 maxCharacters)
    {
        // Compared by depth and not by name, so an element of the same name further in does not
        // end the rich text. The state is reset here for the next begin.
        if (xml_.depth() == depth_) {
            depth_ = 0;
            phonetic_ = 0;
            return true;
        }
        // A <t> inside a phonetic run did not set inRun_, so its end falls through both branches
        // and changes nothing.
        if (inRun_)
            inRun_ = false, text_.endRun(maxCharacters);
        else if (name == "rPh")
            --phonetic_;
        return false;
    }
    void text(std::string_view piece)
    {
        if (inRun_)
            text_.addToRun(piece);
    }
    QString take() { return text_.take(); }

private:
    XlsxPartParser& xml_;
    RichText text_;
    int depth_ = 0;
    int phonetic_ = 0;
    bool inRun_ = false;
};

// The value of an attribute; empty when the element has none.
std::string_view attribute(const char** attributes, std::string_view name)
{
    // Names and values alternate, hence the step of two. The view returned points into expat's
    // memory and holds only during the start call; what is needed later must be copied, as type_
    // is.
    for (const char** a = attributes; *a; a += 2) {
        if (name == *a)
            return a[1];
    }
    return {};
}

// An attribute's decimal number as QString::toInt reads it, digits alone read here.
int attributeNumber(std::string_view text, bool* ok)
{
    // At most nine digits, so the largest value, 999,999,999, fits an int. Signs, spaces, longer
    // numbers and empty text are left to toInt, which sets ok.
    if (!text.empty() && text.size() < 10 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        *ok = true;
        int n = 0;
        for (const char c : text)
            n = n * 10 + (c - '0');
        return n;
    }
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toInt(ok);
}

// Follows a sheet row by row and puts each cell that has a value into the sink when its element
// ends. At most one state takes an event, asked in this order: an open inline text, an open value,
// an open cell, and then the sheet around it. The position, type and style are set when a cell
// starts and used when it ends, since the value arrives in between.
class SheetReader : public XlsxPartParser::Handler {
public:
    SheetReader(const Workbook& book, const ReadLimits& limits, XlsxPartParser& xml, CellSink& cells)
        : book_(book), limits_(limits), xml_(xml), cells_(cells), rich_(xml)
    {
    }

    void start(std::string_view name, const char** attributes) override
    {
        if (rich_.active())
            rich_.start(name);
        else if (inValue_)
            xml_.damaged(QStringLiteral("数值中含有元素"));
        else if (cellDepth_ > 0)
            startCellChild(name);
        else if (name == "row")
            startRow(attributes);
        else if (name == "c")
            startCell(attributes);
    }

    void end(std::string_view name) override
    {
        if (rich_.active()) {
            if (rich_.end(name, limits_.sharedStringCharacters))
                endInlineText();
        } else if (inValue_) {
            // No element may start inside a value, so the first end after its start is its own.
            inValue_ = false;
            value_ = QString::fromUtf8(run_);
            // Ends of other children lie deeper than the cell and are passed over. Outside a cell
            // cellDepth_ is 0, which no open element's depth equals.
            hasValue_ = true;
        } else if (xml_.depth() == cellDepth_) {
            endCell();
        }
    }

    void text(std::string_view piece) override
    {
        if (rich_.active())
            rich_.text(piece);
        else if (inValue_)
            run_.append(piece.data(), qsizetype(piece.size()));
    }

private:
    void startRow(const char** attributes)
    {
        const std::string_view r = attribute(attributes, "r");
        bool ok = true;
        // A row without a number follows the last one. row_ counts from zero and the number from
        // one, so after row_ 4 the number is 6 and row_ becomes 5; at the start, -1 gives row 1.
        const int number = r.empty() ? row_ + 2 : attributeNumber(r, &ok);
        if (!ok || number < 1 || number > MaxRows)
            xml_.damaged(QStringLiteral("行号“%1”").arg(QString::fromUtf8(r.data(), qsizetype(r.size()))));
        row_ = number - 1;
        // One before the first column, so that a first cell without a reference lands in column 0.
        column_ = -1;
    }

    void startCell(const char** attributes)
    {
        const std::string_view reference = attribute(attributes, "r");
        if (reference.empty()) {
            // A cell without a reference stands to the right of the previous one: after "C5" it is
            // D5, as cellReference sets the position that this counts on from.
            ++column_;
        } else if (!cellReference(reference, &row_, &column_)) {
            xml_.damaged(
                QStringLiteral("单元格“%1”").arg(QString::fromUtf8(reference.data(), qsizetype(reference.size()))));
        }
        // Catches what cellReference did not check: a cell without a reference before any row, or
        // one counted past the last column.
        if (row_ < 0 || column_ >= MaxColumns)
            xml_.damaged(QStringLiteral("第 %1 行第 %2 列").arg(row_ + 1).arg(column_ + 1));
        type_ = attribute(attributes, "t");
        bool ok = false;
        // A cell without a readable style takes format 0, the first of the cell formats.
        style_ = attributeNumber(attribute(attributes, "s"), &ok);
        if (!ok)
            style_ = 0;
        // The fields are shared by all cells, so a value left from the previous one would
        // otherwise appear in an empty cell.
        value_.clear();
        hasValue_ = false;
        cellDepth_ = xml_.depth();
    }

    // Of a cell's own elements only its value and inline text count.
    void startCellChild(std::string_view name)
    {
        // With the cell at depth 4 only elements at depth 5 count; a <v> deeper inside some other
        // child is not the cell's value.
        if (xml_.depth() != cellDepth_ + 1)
            return;
        if (name == "v") {
            inValue_ = true;
            run_.clear();
        } else if (name == "is") {
            rich_.begin();
        }
    }

    void endInlineText()
    {
        value_ = rich_.take();
        // The gathered text may be cut short once past the limit, so it must be refused here and
        // not passed on.
        if (value_.size() > limits_.sharedStringCharacters)
            throw XlsError(QStringLiteral("工作簿太大：单元格文本超过%1个字符").arg(limits_.sharedStringCharacters));
        hasValue_ = true;
    }

    void endCell()
    {
        // Back to the state outside a cell, so that the next <c> is recognised. A cell without a
        // value, such as one that is only formatted, puts nothing.
        cellDepth_ = 0;
        if (hasValue_)
            cells_.put(row_, column_, text(value_));
    }

    QString text(const QString& value) const
    {
        if (type_ == "s") {
            bool ok = false;
            // The value is an index from zero into the shared texts in file order; "3" means the
            // fourth.
            const int index = value.toInt(&ok);
            if (!ok || index < 0 || index >= book_.strings.size())
                xml_.damaged(QStringLiteral("共用文本“%1”").arg(value));
            return book_.strings[index];
        }
        if (type_ == "str")
            return XlsxText::decoded(value);
        // Inline text was already decoded run by run in RichText; decoding it again could alter
        // text that only looks like an escape.
        if (type_ == "inlineStr" || type_ == "e")
            return value;
        if (type_ == "b")
            return value.trimmed() == u"1" || value.trimmed() == u"true" ? QStringLiteral("TRUE")
                                                                         : QStringLiteral("FALSE");
        if (type_ == "d")
            return isoDateText(value.trimmed());
        // Every other type, and none at all, is read as a number. Text that does not parse, empty
        // text included, damages the sheet.
        bool ok = false;
        const double number = value.trimmed().toDouble(&ok);
        if (!ok)
            xml_.damaged(QStringLiteral("数字“%1”").arg(value));
        // Dates are stored as plain numbers, so only the cell's style tells them apart, and the
        // workbook's date system decides the day they count from.
        return book_.dates.isDate(style_) ? CellText::dateText(number, book_.dateMode1904)
                                          : CellText::plainDecimal(number);
    }

    const Workbook& book_;
    const ReadLimits& limits_;
    XlsxPartParser& xml_;
    CellSink& cells_;
    RichTextWalk rich_;
    int row_ = -1, column_ = -1;
    int cellDepth_ = 0;  // the open cell's depth, 0 outside a cell
    std::string type_;
    int style_ = 0;
    bool inValue_ = false;
    bool hasValue_ = false;
    QByteArray run_;
    QString value_;
};

// The <dimension> before a sheet's cells.
class DimensionReader : public XlsxPartParser::Handler {
public:
    // Thrown to stop the parse early, not as an error; readDimension catches it. It comes at the
    // <dimension> or, without one, at the <sheetData>, so the cells are not read.
    struct Done { };
    int rows = 0;

    void start(std::string_view name, const char** attributes) override
    {
        if (name == "sheetData")
            throw Done();
        if (name != "dimension")
            return;
        // "A1:G300001": the rows from the first reference's to the last one's.
        const std::string_view range = attribute(attributes, "ref");
        // "B3:D10" gives rows 2 and 9 from zero, so 8 rows. A single reference such as "A1" has no
        // colon and leaves rows at 0, as a missing dimension does.
        const size_t colon = range.find(':');
        int firstRow = 0, lastRow = 0, column = 0;
        if (colon != std::string_view::npos && cellReference(range.substr(0, colon), &firstRow, &column) &&
            cellReference(range.substr(colon + 1), &lastRow, &column) && lastRow >= firstRow)
            rows = lastRow - firstRow + 1;
        throw Done();
    }
    void end(std::string_view) override { }
    void text(std::string_view) override { }
};

// The shared texts, each <si> a rich text.
class SharedStringsReader : public XlsxPartParser::Handler {
public:
    SharedStringsReader(const ReadLimits& limits, XlsxPartParser& xml, QStringList* strings)
        : limits_(limits), strings_(strings), rich_(xml)
    {
    }

    void start(std::string_view name, const char**) override
    {
        if (rich_.active()) {
            rich_.start(name);
        } else if (name == "si") {
            // Tested before the text is read: with a limit of 1000, the 1001st <si> throws.
            if (strings_->size() >= limits_.sharedStrings)
                throw XlsError(QStringLiteral("工作簿太大：共用文本超过%1条").arg(limits_.sharedStrings));
            rich_.begin();
        }
    }

    void end(std::string_view name) override
    {
        // Each text may use only what the earlier ones left. With a limit of 100 and 95 used, 5
        // remain; a single run of 8 is still gathered, and the total of 103 then throws below.
        if (!rich_.active() || !rich_.end(name, limits_.sharedStringCharacters - characters_))
            return;
        // Empty texts are appended as well, because cells refer to the list by position.
        strings_->append(rich_.take());
        characters_ += strings_->last().size();
        if (characters_ > limits_.sharedStringCharacters)
            throw XlsError(QStringLiteral("工作簿太大：共用文本超过%1个字符").arg(limits_.sharedStringCharacters));
    }

    // Needs no check for an open rich text: the walk ignores text outside a run.
    void text(std::string_view piece) override { rich_.text(piece); }

private:
    const ReadLimits& limits_;
    QStringList* strings_;
    RichTextWalk rich_;
    qint64 characters_ = 0;
};

}  // namespace

QString relationshipsOf(const QString& part)
{
    // "xl/workbook.xml" becomes "xl/_rels/workbook.xml.rels", and an empty part becomes
    // "_rels/.rels".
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
        // An external target lies outside the package and so names no part.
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
        // The slash makes the last segment of the type match as a whole, whatever address stands
        // before it.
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
                // The relationship's id is the one in a namespace. Any namespace is accepted, so
                // the prefix and address a file uses for it do not matter.
                if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty())
                    id = attribute.value().toString();
            }
            // An unknown id yields an empty relationship, whose type fails the test below, so such
            // an entry is skipped without an error.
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
    // Also reached when the workbook lists only sheets of other kinds, since those were skipped
    // above.
    if (book->sheets.isEmpty())
        throw XlsError(QStringLiteral("工作簿中没有工作表"));
}

void readSharedStrings(
    QIODevice* device, const QString& name, const ReadLimits& limits, QStringList* strings, ElementBudget* elements)
{
    XlsxPartParser xml(device, name, elements);
    SharedStringsReader reader(limits, xml, strings);
    xml.parse(reader);
}

void readStyles(QIODevice* device, const QString& name, const ReadLimits& limits, CellText::DateFormats* dates,
    ElementBudget* elements)
{
    XlsxPartReader xml(device, name, elements);
    *dates = CellText::DateFormats(limits.formats);
    // <xf> elements also occur in other lists, but a cell's style counts only those in <cellXfs>.
    // Adding others would shift every index after them.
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
    // The loop also ends on an XML error, which must not pass for the end of the part.
    xml.checkEnd();
}

int readDimension(QIODevice* device, const QString& name)
{
    // No budget is given, so this short look does not touch the count kept for the sheet's full
    // read.
    XlsxPartParser xml(device, name);
    DimensionReader reader;
    try {
        xml.parse(reader);
    } catch (const DimensionReader::Done&) {
    }
    return reader.rows;
}

void readSheet(QIODevice* device, const QString& name, const Workbook& book, const ReadLimits& limits, CellSink& cells,
    ElementBudget* elements)
{
    XlsxPartParser xml(device, name, elements);
    SheetReader reader(book, limits, xml, cells);
    // Cells reach the sink while the part is being read, so those before an error have already
    // been put when it throws.
    xml.parse(reader);
}

}  // namespace Xls::XlsxParts
