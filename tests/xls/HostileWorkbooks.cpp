/*
 * Generates workbooks that are costly or awkward to read: deep nesting, huge texts, repeated or
 * overlapping sheets, rows out of order and cells far apart. Each generator takes a size n and
 * returns the bytes of a whole file. The .xlsx ones write XML and mostly pass through sheetWith();
 * the .xls ones put BIFF records together and wrap them as a compound file. shapes() lists the
 * generators with their sizes, shape() finds one by file name, and partSeeds() gives small single
 * XML parts in the same spirit.
 */
#include "tests/xls/HostileWorkbooks.h"

#include "tests/xls/BiffBuilder.h"
#include "tests/xls/XlsxBuilder.h"
#include "xls/SharedStringTable.h"

namespace HostileWorkbooks {
namespace {

using namespace Xls::Biff;

// Row 1 of the record sheets. The texts are inline, so these sheets need no shared string table.
const QByteArray Headings = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>发票代码</t></is></c>"
                            "<c r=\"B1\" t=\"inlineStr\"><is><t>发票号码</t></is></c>"
                            "<c r=\"C1\" t=\"inlineStr\"><is><t>开票金额</t></is></c>"
                            "<c r=\"D1\" t=\"inlineStr\"><is><t>开票日期</t></is></c>"
                            "<c r=\"E1\" t=\"inlineStr\"><is><t>报销时间</t></is></c>"
                            "<c r=\"F1\" t=\"inlineStr\"><is><t>报销人</t></is></c>"
                            "<c r=\"G1\" t=\"inlineStr\"><is><t>录入方式</t></is></c></row>";

QByteArray sheetWith(const QByteArray& sheetData, const QByteArray& sharedStrings = {}, const QByteArray& styles = {})
{
    return XlsxBuilder::workbook({{"Sheet1", XlsxBuilder::sheetXml(sheetData)}}, sharedStrings, styles).bytes();
}

// Opens n elements and closes none of them, so the depth grows by one with every three bytes and
// the sheet is not well-formed XML.
QByteArray nested(qint64 n)
{
    return sheetWith(QByteArray("<x>").repeated(n));
}

// Whole rows of 100 cells, so n is rounded down: 2,050 gives 20 rows. Neither rows nor cells carry
// a reference, and a reader has to count their positions.
QByteArray numbers(qint64 n)
{
    QByteArray row = "<row>" + QByteArray("<c><v>1</v></c>").repeated(100) + "</row>";
    return sheetWith(row.repeated(n / 100));
}

// Rows of 100 number cells, last row first: a sheet that must be held to be read.
QByteArray reversedRows(qint64 n)
{
    QByteArray rows;
    // A cell takes 15 bytes; the rest of the 17 covers the row tags, which are shared by 100
    // cells.
    rows.reserve(n * 17);
    for (qint64 r = n / 100; r >= 1; --r)
        rows += "<row r=\"" + QByteArray::number(r) + "\">" + QByteArray("<c><v>1</v></c>").repeated(100) + "</row>";
    return sheetWith(rows);
}

// The only cell shows entry 0, so nearly all the work lies in the table itself. With n =
// 240,000,000 it has 240,000 entries.
QByteArray sharedText(qint64 n)
{
    const QByteArray entry = "<si><t>" + QByteArray(1000, 'x') + "</t></si>";
    return sheetWith("<row><c t=\"s\"><v>0</v></c></row>", "<sst>" + entry.repeated(n / 1000) + "</sst>");
}

QByteArray oneLongText(qint64 n)
{
    return sheetWith("<row><c t=\"s\"><v>0</v></c></row>", "<sst><si><t>" + QByteArray(n, 'x') + "</t></si></sst>");
}

// Style 1 is the second xf and leads to format 200. A reader that went through the format again
// for each of the 600 cells would read 6 billion characters at n = 10,000,000.
QByteArray longFormat(qint64 n)
{
    return sheetWith("<row>" + QByteArray("<c s=\"1\"><v>1</v></c>").repeated(600) + "</row>", {},
        "<styleSheet><numFmts><numFmt numFmtId=\"200\" formatCode=\"" + QByteArray(n, '0') +
            "\"/></numFmts><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"200\"/></cellXfs></styleSheet>");
}

// Each format has its own id and its own xf, counted up from 164, where custom formats begin. The
// single cell has style 1 and so uses format 165.
QByteArray manyFormats(qint64 n)
{
    QByteArray formats, xfs;
    for (qint64 i = 0; i < n; ++i) {
        formats +=
            "<numFmt numFmtId=\"" + QByteArray::number(164 + i) + "\" formatCode=\"[h]" + QByteArray(250, '0') + "\"/>";
        xfs += "<xf numFmtId=\"" + QByteArray::number(164 + i) + "\"/>";
    }
    return sheetWith("<row><c s=\"1\"><v>1</v></c></row>", {},
        "<styleSheet><numFmts>" + formats + "</numFmts><cellXfs>" + xfs + "</cellXfs></styleSheet>");
}

// The names a0, a1 and so on all differ, because XML forbids a repeated attribute. Comparing each
// name with every other would take about 84 million comparisons for 13,000 attributes.
QByteArray cellWithAttributes(qint64 n)
{
    QByteArray attributes;
    for (qint64 i = 0; i < n; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"\"";
    return "<row><c" + attributes + "><v>1</v></c></row>";
}

QByteArray manyAttributes(qint64 n)
{
    return sheetWith(cellWithAttributes(n));
}

// n sheet entries naming one part of 35 n rows of empty cells.
QByteArray samePart(qint64 n)
{
    XlsxBuilder b =
        XlsxBuilder::workbook({{"A", XlsxBuilder::sheetXml(QByteArray("<row><c/></row>").repeated(n * 35))}});
    QByteArray entries;
    // Starts at 1 because the builder already wrote the entry for sheet A, which makes n in all.
    // rId10 has to match the id the builder gives that sheet's part. With n = 2,000 the part has
    // 70,000 rows, so reading it once per entry means 140 million rows.
    for (qint64 i = 1; i < n; ++i)
        entries += "<sheet name=\"S" + QByteArray::number(i) + "\" sheetId=\"" + QByteArray::number(i + 1) +
            "\" r:id=\"rId10\"/>";
    // Bound by reference, so the replacement changes the builder's own part before bytes() packs
    // it.
    for (auto& [name, xml] : b.parts) {
        if (name == "xl/workbook.xml")
            xml.replace("</sheets>", entries + "</sheets>");
    }
    return b.bytes();
}

// n sheets, each a part of a megabyte of empty rows.
QByteArray manyParts(qint64 n)
{
    // An empty row takes 6 bytes, so this is 174,762 rows. 2,000 such sheets come to about 2 GB of
    // XML.
    const QByteArray part = XlsxBuilder::sheetXml(QByteArray("<row/>").repeated((1 << 20) / 6));
    QList<QPair<QString, QByteArray>> sheets;
    for (qint64 i = 0; i < n; ++i)
        sheets.append({QStringLiteral("S%1").arg(i), part});
    return XlsxBuilder::workbook(sheets).bytes();
}

// Rows 2 to 4 hold one text each, 044001900112 in row 2, and then nothing follows until row n. A
// reader that filled the gap would make over a million empty rows at n = 1,048,576, the last row
// an .xlsx sheet can have. n must be above 4 to keep the rows in order.
QByteArray farCellXlsx(qint64 n)
{
    QByteArray rows = Headings;
    for (int r = 2; r <= 4; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
            "\" t=\"inlineStr\"><is><t>0440019001" + QByteArray::number(10 + r) + "</t></is></c></row>";
    rows += "<row r=\"" + QByteArray::number(n) + "\"><c r=\"A" + QByteArray::number(n) + "\"><v>1</v></c></row>";
    return sheetWith(rows);
}

// A row of the records export's layout: text cells, the amount a number.
QByteArray invoiceRow(qint64 r)
{
    // The row number also varies the values: row 2 gets the number 10000002 and the amount 102.5.
    // Amounts run from 100.5 to 999.5 and then start again.
    const QByteArray n = QByteArray::number(r);
    auto text = [&](char column, const QByteArray& value) {
        return "<c r=\"" + QByteArray(1, column) + n + "\" s=\"1\" t=\"inlineStr\"><is><t>" + value + "</t></is></c>";
    };
    return "<row r=\"" + n + "\">" + text('A', "044001900111") + text('B', QByteArray::number(10000000 + r)) +
        "<c r=\"C" + n + "\" s=\"2\"><v>" + QByteArray::number(100 + r % 900) + ".5</v></c>" + text('D', "20190409") +
        text('E', "2019-05-01 10:20:30") + text('F', "张三") + text('G', "手工录入") + "</row>";
}

// Big only by its number of rows, which come in order and without gaps. The data starts in row 2
// below the headings, so the last row is n + 1. The styles must keep their order: invoiceRow()
// uses 1 for text (format 49) and 2 for the amount (format 2).
QByteArray legitimateRows(qint64 n)
{
    QByteArray rows = Headings;
    rows.reserve(n * 420);
    for (qint64 r = 2; r <= n + 1; ++r)
        rows += invoiceRow(r);
    return sheetWith(rows, {},
        "<styleSheet><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"49\"/><xf numFmtId=\"2\"/></cellXfs></styleSheet>");
}

// An .xls whose globals list the worksheets at these stream positions, its
// worksheet stream after them.
QByteArray xlsWith(const QList<qint64>& positionsAfterGlobals, const QByteArray& sheets)
{
    QByteArray head;
    putRecord(head, Bof, BiffBuilder::bof(Biff8Version, BofGlobals));
    // The 4-byte record header and 9 bytes of data: the position, two zero bytes, the name's
    // length, its flag byte and the letter.
    const qsizetype boundSize = 4 + 9;  // one entry named "S"
    // Positions count from the start of the stream, so the size of the globals is worked out
    // before the entries are written. With one entry it is 20 for the BOF, 13 for the entry and 4
    // for the EOF, so the sheets start at 37.
    const qint64 sheetsAt = head.size() + positionsAfterGlobals.size() * boundSize + 4;
    for (const qint64 position : positionsAfterGlobals) {
        QByteArray bound;
        put32(bound, quint32(sheetsAt + position));
        bound.append(char(0)).append(char(0)).append(char(1)).append(char(0)).append('S');
        putRecord(head, BoundSheet, bound);
    }
    putRecord(head, Eof, {});
    QString error;
    return Xls::CompoundFile::wrapWorkbook(head + sheets, &error);
}

QByteArray blankRecords(qint64 n)
{
    QByteArray blanks;
    QByteArray blank = BiffBuilder::cell(1, 0, 0);
    for (qint64 i = 0; i < n; ++i) {
        blank[0] = char(i % 60000);
        putRecord(blanks, Blank, blank);
    }
    return blanks;
}

QByteArray sheetBof()
{
    QByteArray bof;
    putRecord(bof, Bof, BiffBuilder::bof(Biff8Version, BofWorksheet));
    return bof;
}

QByteArray sheetEof()
{
    QByteArray eof;
    putRecord(eof, Eof, {});
    return eof;
}

// n entries naming one worksheet of 10 n blank records.
QByteArray sameSheetXls(qint64 n)
{
    // All n positions are 0. Reading the sheet again for each entry would mean 4 billion records
    // at n = 20,000.
    return xlsWith(QList<qint64>(n, 0), sheetBof() + blankRecords(10 * n) + sheetEof());
}

// n worksheets nested one in another, each named by an entry: every sheet
// spans the blank records of all.
QByteArray overlappingSheetsXls(qint64 n)
{
    QList<qint64> positions;
    // A BOF record takes 20 bytes, so for n = 3 the sheets start at 0, 20 and 40. All the BOFs
    // come first, then the 30 blanks, then as many EOFs, and each BOF pairs with an EOF on the far
    // side of the blanks.
    for (qint64 i = 0; i < n; ++i)
        positions.append(i * sheetBof().size());
    return xlsWith(positions, sheetBof().repeated(n) + blankRecords(10 * n) + sheetEof().repeated(n));
}

// Keeps the text in the cell's own record, two bytes a character, so Chinese text survives and no
// shared table is needed.
QByteArray labelRecord(int row, int column, const QString& text)
{
    QByteArray record;
    putRecord(record, Label, BiffBuilder::cell(row, column, 0) + BiffBuilder::unicodeString(text, true));
    return record;
}

QByteArray farCellXls(qint64 n)
{
    QByteArray sheet = sheetBof();
    const QStringList headings = {QStringLiteral("发票代码"), QStringLiteral("发票号码"), QStringLiteral("开票金额"),
        QStringLiteral("开票日期"), QStringLiteral("报销时间"), QStringLiteral("报销人")};
    for (int c = 0; c < headings.size(); ++c)
        sheet += labelRecord(0, c, headings[c]);
    for (int r = 1; r <= 3; ++r)
        sheet += labelRecord(r, 0, QStringLiteral("04400190011%1").arg(r));
    // Rows count from 0 here, so n = 65,536 gives row 65,535, the last one an .xls sheet can have
    // and the largest its 16-bit row field holds.
    sheet += labelRecord(int(n) - 1, 0, QStringLiteral("far"));
    return xlsWith({0}, sheet + sheetEof());
}

// Shared texts of 8,000 characters each, n characters in all, and one cell
// that shows the first: a workbook stream as large as its texts.
QByteArray sharedTextXls(qint64 n)
{
    QByteArray globals;
    putRecord(globals, Bof, BiffBuilder::bof(Biff8Version, BofGlobals));
    // Remembered because the sheet's position is unknown until the shared texts, whose size
    // depends on n, have been written. It is filled in after the EOF of the globals.
    const qsizetype boundAt = globals.size();
    QByteArray bound;
    put32(bound, 0);
    bound.append(char(0)).append(char(0)).append(char(1)).append(char(0)).append('S');
    putRecord(globals, BoundSheet, bound);
    Xls::writeSharedStrings(globals, QStringList(n / 8000, QString(8000, u'x')), 1);
    putRecord(globals, Eof, {});
    qToLittleEndian(quint32(globals.size()), globals.data() + boundAt + 4);
    QByteArray cell;
    // The four zero bytes are the index of the first shared text.
    putRecord(cell, LabelSst, BiffBuilder::cell(0, 0, 0) + QByteArray(4, '\0'));
    QString error;
    return Xls::CompoundFile::wrapWorkbook(globals + sheetBof() + cell + sheetEof(), &error);
}

// Text cells of 8,000 characters each, one a row, n characters in all; the
// last row first when reversed, so the sheet must be held to be read.
QByteArray longLabelsXls(qint64 n, bool reversed)
{
    QByteArray sheet = sheetBof();
    // One byte a character makes a record of 8,009 bytes, under the limit of 8,224 that BIFF8 sets
    // for one record. Two bytes a character would go over it.
    const QByteArray text = BiffBuilder::unicodeString(QString(8000, u'x'), false);
    const qint64 rows = n / 8000;
    // With n = 80,000 there are 10 rows, numbered 0 to 9, or 9 to 0 when reversed. The remainder
    // keeps the number within the 16-bit row field for larger n.
    for (qint64 row = 0; row < rows; ++row)
        putRecord(sheet, Label, BiffBuilder::cell(int((reversed ? rows - 1 - row : row) % 65536), 0, 0) + text);
    return xlsWith({0}, sheet + sheetEof());
}

// The list in shapes() takes functions of n alone, so this overload and the one below fix the
// direction.
QByteArray longLabelsXls(qint64 n)
{
    return longLabelsXls(n, false);
}
QByteArray reversedLongLabelsXls(qint64 n)
{
    return longLabelsXls(n, true);
}

}  // namespace

const QList<Shape>& shapes()
{
    // Built once, on the first call. The first number of an entry is the n that its description
    // speaks of, so the two have to be changed together.
    static const QList<Shape> all = {
        {"nested.xlsx", "10 million nested elements in a sheet", 10'000'000, 100'000, nested},
        {"numbers.xlsx", "a sheet of 250 MB of number cells", 15'600'000, 2'000, numbers},
        {"reversed-rows.xlsx", "3,900,000 number cells, the last row first", 3'900'000, 2'000, reversedRows},
        {"shared-text.xlsx", "240 million characters of shared texts of 1,000 each", 240'000'000, 20'000, sharedText},
        {"one-long-text.xlsx", "one shared text of 240 million characters", 240'000'000, 2'000'000, oneLongText},
        {"long-format.xlsx", "a number format of 10 million characters used by 600 cells", 10'000'000, 300, longFormat},
        {"many-formats.xlsx", "200,000 number formats of 254 characters and as many cell formats", 200'000, 100,
            manyFormats},
        {"many-attributes.xlsx", "a cell with 13,000 attributes", 13'000, 100, manyAttributes},
        {"same-part.xlsx", "2,000 sheet entries naming one part", 2'000, 20, samePart},
        {"many-parts.xlsx", "2,000 sheets of a megabyte of empty rows each", 2'000, 1, manyParts},
        {"far-cell.xlsx", "three rows and a cell in the last row", 1'048'576, 5'000, farCellXlsx},
        {"same-sheet.xls", "20,000 sheet entries naming one sheet of 200,000 blank records", 20'000, 50, sameSheetXls},
        {"overlapping-sheets.xls", "20,000 nested sheets around 200,000 blank records", 20'000, 50,
            overlappingSheetsXls},
        {"far-cell.xls", "three rows and a cell in the last row", 65'536, 65'536, farCellXls},
        {"long-texts.xls", "240 million characters in text cells of 8,000 each", 240'000'000, 80'000, longLabelsXls},
        {"reversed-long-texts.xls", "240 million characters in text cells of 8,000 each, the last row first",
            240'000'000, 80'000, reversedLongLabelsXls},
        {"shared-text.xls", "240 million characters of shared texts of 8,000 each", 240'000'000, 80'000, sharedTextXls},
        {"rows-300000.xlsx", "300,000 rows as the records export writes them", 300'000, 100, legitimateRows},
    };
    return all;
}

// The whole name must match, since far-cell.xlsx and far-cell.xls are different shapes. The
// reference stays valid because the list is static. An unknown name ends the program, so callers
// need no check for a missing shape.
const Shape& shape(const QString& file)
{
    for (const Shape& s : shapes()) {
        if (s.file == file)
            return s;
    }
    qFatal("no hostile workbook %s", qPrintable(file));
}

// Bare XML parts, not packed into a workbook, each with the kind of part it stands for. They
// repeat the large shapes in little, with 1,000 nested elements in place of 10 million, and add
// cases that the shapes lack.
QList<PartSeed> partSeeds()
{
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // Among the added cases are a row that skips from 3 to 9, phonetic text beside rich text, the
    // escape _x000D_, date formats, the 1904 date system, an external relationship and a document
    // type that declares an entity.
    return {
        {"nested.xml", "xlsx_sheet", XlsxBuilder::sheetXml(QByteArray("<x>").repeated(1000))},
        {"numbers.xml", "xlsx_sheet",
            XlsxBuilder::sheetXml(("<row>" + QByteArray("<c><v>1</v></c>").repeated(20) + "</row>").repeated(20))},
        {"rows.xml", "xlsx_sheet",
            XlsxBuilder::sheetXml(Headings + invoiceRow(2) + invoiceRow(3) +
                "<row r=\"9\"><c r=\"B9\" t=\"s\"><v>2</v></c><c r=\"C9\" s=\"1\"><v>43567.5</v></c></row>")},
        {"many-attributes.xml", "xlsx_sheet", XlsxBuilder::sheetXml(cellWithAttributes(100))},
        {"shared-text.xml", "xlsx_shared_strings",
            "<sst>" + QByteArray("<si><t>x</t><r><t>y</t></r><rPh><t>z</t></rPh></si>").repeated(50) + "</sst>"},
        {"one-long-text.xml", "xlsx_shared_strings", "<sst><si><t>" + QByteArray(5000, 'x') + "_x000D_</t></si></sst>"},
        {"long-format.xml", "xlsx_styles",
            "<styleSheet><numFmts><numFmt numFmtId=\"200\" formatCode=\"" + QByteArray(300, '0') +
                "\"/></numFmts><cellXfs><xf numFmtId=\"200\"/></cellXfs></styleSheet>"},
        {"date-formats.xml", "xlsx_styles",
            "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m\"/><numFmt "
            "numFmtId=\"165\" formatCode=\"[h]:mm\"/></numFmts><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf "
            "numFmtId=\"165\"/></cellXfs></styleSheet>"},
        {"sheets.xml", "xlsx_workbook",
            "<workbook xmlns:r=\"" + rel +
                "\"><workbookPr date1904=\"1\"/><sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/><sheet "
                "name=\"B\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>"},
        {"same-part.xml", "xlsx_workbook",
            "<workbook xmlns:r=\"" + rel + "\"><sheets>" + QByteArray("<sheet name=\"A\" r:id=\"rId1\"/>").repeated(3) +
                "</sheets></workbook>"},
        {"workbook.rels", "xlsx_relationships",
            "<Relationships><Relationship Id=\"rId1\" Type=\"" + rel +
                "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel +
                "/sharedStrings\" Target=\"/xl/sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"x\" "
                "Target=\"http://x\" TargetMode=\"External\"/></Relationships>"},
        {"doctype.rels", "xlsx_relationships", "<!DOCTYPE x [<!ENTITY a \"aaaa\">]><Relationships/>"},
    };
}

}  // namespace HostileWorkbooks
