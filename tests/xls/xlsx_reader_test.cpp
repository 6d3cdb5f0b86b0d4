/*
 * Each test builds a small .xlsx package in memory with XlsxBuilder, reads it through
 * Xls::readWorkbookFromBytes and compares the sheets with the texts a person would see. The first
 * used row of a sheet comes back as its headings and the rows below it as rows, so tests with a
 * single row check headings alone. Refusals are tested by catching Xls::XlsError and looking for a
 * fragment of its message, with ReadLimits lowered where a limit is the subject. The tests share
 * only the constant style sheet and the texts helper, so they can run in any order.
 */
#include "tests/xls/XlsxBuilder.h"
#include "xls/CompoundFile.h"
#include "xls/WorkbookReader.h"
#include "xls/XlsxText.h"

#include <QFile>
#include <QTest>

namespace {

// A cell's s attribute counts the xf entries of cellXfs from 0: s="1" is built-in format 14, s="2"
// is 22, and s="3" to s="5" are the custom formats 164 to 166. The xf in cellStyleXfs must not be
// counted. If it were, each index would shift by one and s="4" would land on the date format 164.
// In format 166 the d stands in quotes, so it is literal text and makes no date.
const QByteArray Styles =
    "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"00000000\"/><numFmt numFmtId=\"166\" formatCode=\"0.00&quot; d&quot;\"/>"
    "</numFmts><cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
    "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"22\"/><xf numFmtId=\"164\"/>"
    "<xf numFmtId=\"165\"/><xf numFmtId=\"166\"/></cellXfs></styleSheet>";

QStringList texts(std::initializer_list<const char*> list)
{
    QStringList t;
    for (const char* s : list)
        t << QString::fromUtf8(s);
    return t;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once for each row of it.
class XlsxReaderTest : public QObject {
    Q_OBJECT
private slots:
    void cellKinds();
    void sheetsInWorkbookOrder();
    void cellsOutOfOrderAndRepeated();
    void refused_data();
    void refused();
    void cellBudgetSpansTheSheets();
    void escapedText_data();
    void escapedText();
    void sharedTextBudget();
};

void XlsxReaderTest::cellKinds()
{
    // The second item is split into two runs that must be joined, with the preserved blank at the
    // end kept. Its rPh element holds a reading aid that must not reach the text, so the result is
    // "发票号码 ".
    const QByteArray shared =
        "<sst><si><t>发票代码</t></si><si><r><t>发票</t></r><r><t xml:space=\"preserve\">号码 </t></r>"
        "<rPh><t>はつひょう</t></rPh></si></sst>";
    // Most cells of the first two rows carry no reference and take the column after the one
    // before, so the row starting at B2 ends at G2. The row without a number follows row 2 and is
    // row 3. Row 4 is left out on purpose, and G5 has a style but no value.
    const QByteArray sheet = XlsxBuilder::sheetXml(
        "<row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c "
        "t=\"inlineStr\"><is><t>内联</t></is></c>"
        "<c t=\"b\"><v>1</v></c><c t=\"b\"><v>0</v></c><c t=\"e\"><v>#DIV/0!</v></c></row>"
        "<row><c r=\"B3\"><v>44001900111</v></c><c s=\"4\"><v>1234</v></c><c s=\"5\"><v>12.5</v></c>"
        "<c><v>1E+20</v></c><c><v>1.5E-7</v></c><c t=\"str\"><f>A1&amp;\"x\"</f><v>公式</v></c></row>"
        "<row r=\"5\"><c r=\"B5\" s=\"1\"><v>43564</v></c><c r=\"C5\" s=\"2\"><v>43587.3333333333</v></c>"
        "<c r=\"D5\" s=\"3\"><v>43565</v></c><c r=\"E5\" t=\"d\"><v>2019-04-09T08:30:00</v></c>"
        "<c r=\"F5\" t=\"d\"><v>2019-04-10</v></c><c r=\"G5\" s=\"1\"/></row>");
    const QList<Xls::Sheet> sheets =
        Xls::readWorkbookFromBytes(XlsxBuilder::workbook({{"数据", sheet}}, shared, Styles).bytes());
    QCOMPARE(sheets.size(), 1);
    QCOMPARE(sheets[0].name, QStringLiteral("数据"));
    // Rows are counted from 0 here, so row 2 of the sheet is 1.
    QCOMPARE(sheets[0].headingRow, 1);
    QCOMPARE(sheets[0].headings, texts({"发票代码", "发票号码 ", "内联", "TRUE", "FALSE", "#DIV/0!"}));
    // These are rows 3, 4 and 5: the row absent from the XML still takes its place, so positions
    // below the headings stay true to the sheet.
    QCOMPARE(sheets[0].rows.size(), 3);
    // Numbers keep 15 significant digits in plain notation; a number format without date parts shows no date.
    QCOMPARE(sheets[0].rows[0], texts({"44001900111", "1234", "12.5", "100000000000000000000", "0.00000015", "公式"}));
    QCOMPARE(sheets[0].rows[1], QStringList(6));
    // Built-in 14 and 22, a custom 年月日 format, ISO dates; a styled cell without value is no cell.
    QCOMPARE(sheets[0].rows[2],
        texts({"2019-04-09", "2019-05-02 08:00:00", "2019-04-10", "2019-04-09 08:30:00", "2019-04-10", ""}));
}

void XlsxReaderTest::escapedText_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("text");
    // An XML parser turns a raw carriage return into a line feed, so the escape is the way to
    // carry one through.
    QTest::newRow("carriage return") << QByteArray("张_x000D_\n三") << QStringLiteral("张\r\n三");
    QTest::newRow("any character") << QByteArray("_x0041__x4E09_") << QStringLiteral("A三");
    // Decoding goes over the text once: _x005F_ becomes an underscore, and that underscore must
    // not join the following x0041_ to form a new escape. A second pass would wrongly give "A".
    QTest::newRow("a literal escape") << QByteArray("_x005F_x0041_") << QStringLiteral("_x0041_");
    // This case and the next two are not well-formed escapes and must come through unchanged,
    // without an error.
    QTest::newRow("not hexadecimal") << QByteArray("_x00zz_") << QStringLiteral("_x00zz_");
    QTest::newRow("cut short") << QByteArray("a_x004") << QStringLiteral("a_x004");
    QTest::newRow("capital X") << QByteArray("_X0041_") << QStringLiteral("_X0041_");
}

// Shared, inline and formula texts read as the cell holds them; a literal
// escape written out comes back as it was.
void XlsxReaderTest::escapedText()
{
    QFETCH(QByteArray, written);
    QFETCH(QString, text);
    const QByteArray sheet =
        XlsxBuilder::sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c t=\"inlineStr\"><is><t>" + written +
            "</t></is></c><c t=\"str\"><v>" + written + "</v></c></row>");
    const QList<Xls::Sheet> sheets = Xls::readWorkbookFromBytes(
        XlsxBuilder::workbook({{"Sheet1", sheet}}, "<sst><si><t>" + written + "</t></si></sst>").bytes());
    // The one row of the sheet supplies the headings, so the three entries are the shared, the
    // inline and the formula text in that order.
    QCOMPARE(sheets[0].headings, QStringList({text, text, text}));
    // For the text "_x0041_" the writing side has to protect the underscore first, since decoding
    // it as it stands would return "A". Texts without an escape must survive the round trip too.
    QCOMPARE(Xls::XlsxText::decoded(Xls::XlsxText::withLiteralEscapesKept(text)), text);
}

void XlsxReaderTest::sheetsInWorkbookOrder()
{
    const QByteArray first =
        XlsxBuilder::sheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>一</t></is></c></row>");
    const QByteArray second = XlsxBuilder::sheetXml("<row r=\"3\"><c r=\"C3\"><v>2</v></c></row>");
    // Four entries go in and three sheets come out: the chart sheet has no cells to read and is
    // dropped, while the empty worksheet is kept with no headings and no rows.
    XlsxBuilder b = XlsxBuilder::workbook(
        {{"甲", first}, {"chart:图表", "<chartsheet/>"}, {"空", XlsxBuilder::sheetXml("")}, {"乙", second}});
    const QList<Xls::Sheet> sheets = Xls::readWorkbookFromBytes(b.bytes());
    QCOMPARE(sheets.size(), 3);
    QCOMPARE(sheets[0].name, QStringLiteral("甲"));
    QCOMPARE(sheets[0].headings, texts({"一"}));
    QCOMPARE(sheets[1].name, QStringLiteral("空"));
    QVERIFY(sheets[1].headings.isEmpty() && sheets[1].rows.isEmpty());
    QCOMPARE(sheets[2].name, QStringLiteral("乙"));
    // The only cell is C3. Its row becomes the heading row, 2 when counted from 0, and the unused
    // columns A and B add no empty headings before it.
    QCOMPARE(sheets[2].headingRow, 2);
    QCOMPARE(sheets[2].headings, texts({"2"}));
}

// Cells in any order, one written twice: the later value counts, the row stays in column order.
void XlsxReaderTest::cellsOutOfOrderAndRepeated()
{
    // XFD is the last column: 24 * 676 + 6 * 26 + 4 = 16384. One cell out there in row 2 widens
    // the headings of row 1 to 16384 entries as well, with empty texts after the third.
    const QByteArray data = "<row r=\"1\"><c r=\"C1\"><v>3</v></c><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c>"
                            "<c r=\"A1\"><v>9</v></c></row><row r=\"2\"><c r=\"XFD2\"><v>5</v></c></row>";
    const QList<Xls::Sheet> sheets =
        Xls::readWorkbookFromBytes(XlsxBuilder::workbook({{"S", XlsxBuilder::sheetXml(data)}}).bytes());
    QCOMPARE(sheets[0].headings.size(), 16384);
    QCOMPARE(sheets[0].headings.mid(0, 4), texts({"9", "2", "3", ""}));
    QCOMPARE(sheets[0].rows[0].last(), QStringLiteral("5"));
}

// Each row gives the bytes of a file, the limit for one unpacked part and a fragment the error
// message must contain. Rows that are not about the size limit use big, 1 MiB, so that they fail
// for their own reason.
void XlsxReaderTest::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("partBytes");
    QTest::addColumn<QString>("message");
    // The text alone is 20000 bytes, so the sheet passes under big but breaks the limit of 10000
    // used further down. The same package is the base of the truncated and the damaged files.
    const QByteArray good =
        XlsxBuilder::workbook({{"S",
                                  XlsxBuilder::sheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" +
                                      QByteArray(20000, 'x') + "</t></is></c></row>")}})
            .bytes();
    // If the builder had produced nothing, the cases derived from it would be refused for the
    // wrong reason.
    QVERIFY(!good.isEmpty());
    const qint64 big = 1 << 20;
    QTest::newRow("truncated") << good.left(good.size() / 2) << big << "已损坏";
    // Inverting bytes 60 to 89 keeps the file's length and its directory at the end intact, so the
    // damage shows only once a part is read. The named case below expects it to be reported for
    // _rels/.rels.
    QByteArray flipped = good;
    for (qsizetype i = 60; i < 90; ++i)
        flipped[i] = char(~flipped[i]);
    QTest::newRow("damaged inside a part") << flipped << big << "已损坏";
    QTest::newRow("encrypted") << XlsxBuilder::encryptedPackage() << big << "已用密码加密";
    XlsxBuilder noWorkbook;
    noWorkbook.parts.append(qMakePair(QStringLiteral("readme.txt"), QByteArray("hello")));
    QTest::newRow("a ZIP of something else") << noWorkbook.bytes() << big << "不是Excel工作簿";
    QTest::newRow("a part unpacking beyond its limit") << good << qint64(10000) << "工作簿太大";
    // The archive's refusals told in the workbook's words, whether met checking a sheet or while parsing a part.
    QTest::newRow("a sheet beyond its limit, named")
        << good << qint64(10000) << "工作簿太大：解压后超过 10000 字节（xl/worksheets/sheet1.xml）";
    QTest::newRow("shared texts beyond their limit, named while parsed")
        << XlsxBuilder::workbook(
               {{"S", XlsxBuilder::sheetXml("")}}, "<sst><si><t>" + QByteArray(20000, 'x') + "</t></si></sst>")
               .bytes()
        << qint64(10000) << "工作簿太大：解压后超过 10000 字节（xl/sharedStrings.xml）";
    QTest::newRow("damaged inside a part, named") << flipped << big << "工作簿文件不完整或已损坏：_rels/.rels：";
    QTest::newRow("document type declaration")
        << XlsxBuilder::workbook({{"S", "<!DOCTYPE x [<!ENTITY a \"aaaa\">]><worksheet/>"}}).bytes() << big
        << "文档类型声明";
    // XFE is column 16385, one past XFD.
    QTest::newRow("cell beyond the last column")
        << XlsxBuilder::workbook({{"S", XlsxBuilder::sheetXml("<row><c r=\"XFE1\"><v>1</v></c></row>")}}).bytes() << big
        << "XFE1";
    // The last row is 1048576. This row holds no cells, so its number has to be checked by itself.
    QTest::newRow("row beyond the last")
        << XlsxBuilder::workbook({{"S", XlsxBuilder::sheetXml("<row r=\"1048577\"/>")}}).bytes() << big << "1048577";
    QTest::newRow("shared string that is not there")
        << XlsxBuilder::workbook({{"S", XlsxBuilder::sheetXml("<row><c t=\"s\"><v>3</v></c></row>")}}).bytes() << big
        << "共用文本";
    QTest::newRow("number that is none")
        << XlsxBuilder::workbook({{"S", XlsxBuilder::sheetXml("<row><c><v>1,5</v></c></row>")}}).bytes() << big
        << "1,5";
    // The 100 elements are never closed, so the sheet is also malformed. The expected message
    // shows that depth is checked as elements open, before the parser meets the wrong closing tag.
    QByteArray deep = "<row><c><is>";
    for (int i = 0; i < 100; ++i)
        deep += "<r>";
    QTest::newRow("elements nested 100 deep")
        << XlsxBuilder::workbook({{"S", XlsxBuilder::sheetXml(deep + "</is></c></row>")}}).bytes() << big
        << "嵌套超过 64 层";
    QByteArray unclosed =
        XlsxBuilder::sheetXml("").replace("<sheetData>", "<sheetData>" + QByteArray("<x>").repeated(100000));
    QTest::newRow("100,000 unclosed elements")
        << XlsxBuilder::workbook({{"S", unclosed}}).bytes() << big << "嵌套超过 64 层";
    // Here every element is closed properly, so the depth is the only reason to refuse, and the
    // styles part must keep the same limit as sheets.
    QTest::newRow("styles nested 100 deep")
        << XlsxBuilder::workbook({{"S", XlsxBuilder::sheetXml("")}}, {},
               "<styleSheet>" + QByteArray("<a>").repeated(100) + QByteArray("</a>").repeated(100) + "</styleSheet>")
               .bytes()
        << big << "嵌套超过 64 层";
    // One character more than the 255 allowed.
    QTest::newRow("number format of 256 characters")
        << XlsxBuilder::workbook({{"S", XlsxBuilder::sheetXml("<row><c s=\"0\"><v>1</v></c></row>")}}, {},
               "<styleSheet><numFmts><numFmt numFmtId=\"200\" formatCode=\"" + QByteArray(256, '0') +
                   "\"/></numFmts><cellXfs><xf numFmtId=\"200\"/></cellXfs></styleSheet>")
               .bytes()
        << big << "超过 255 个字符";
    XlsxBuilder twice = XlsxBuilder::workbook({{"A", XlsxBuilder::sheetXml("<row><c><v>1</v></c></row>")}});
    // The parts are changed before bytes() packs them. The added entry refers to rId10, so sheet B
    // leads to the same part as sheet A.
    for (auto& [name, xml] : twice.parts) {
        if (name == "xl/workbook.xml")
            xml.replace("</sheets>", "<sheet name=\"B\" sheetId=\"2\" r:id=\"rId10\"/></sheets>");
    }
    QTest::newRow("two sheet entries naming one part") << twice.bytes() << big << "同一部分";
    // The cut is made in the sheet's XML before packing, so the ZIP archive is whole and the
    // parser has to notice the missing end.
    QTest::newRow("XML cut short")
        << XlsxBuilder::workbook({{"S", XlsxBuilder::sheetXml("<row><c><v>1</v></c>").chopped(10)}}).bytes() << big
        << "已损坏";
}

void XlsxReaderTest::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, partBytes);
    QFETCH(QString, message);
    Xls::ReadLimits limits;
    limits.partBytes = partBytes;
    // Only XlsError counts as a refusal; an exception of another type is not caught here and fails
    // the test.
    try {
        Xls::readWorkbookFromBytes(bytes, limits);
        QFAIL("read a workbook it should refuse");
    } catch (const Xls::XlsError& error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
}

// Two sheets of 10 rows with 2 cells make 40 cells. A limit of 40 is still accepted, and 39 is
// refused although neither sheet holds more than 20, which shows that the count runs on from one
// sheet to the next.
void XlsxReaderTest::cellBudgetSpansTheSheets()
{
    QByteArray rows;
    for (int r = 1; r <= 10; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c><v>1</v></c><c><v>2</v></c></row>";
    const QByteArray bytes =
        XlsxBuilder::workbook({{"A", XlsxBuilder::sheetXml(rows)}, {"B", XlsxBuilder::sheetXml(rows)}}).bytes();
    Xls::ReadLimits limits;
    limits.cells = 40;
    QCOMPARE(Xls::readWorkbookFromBytes(bytes, limits).size(), 2);
    limits.cells = 39;
    try {
        Xls::readWorkbookFromBytes(bytes, limits);
        QFAIL("held more cells than allowed");
    } catch (const Xls::XlsError& error) {
        QVERIFY2(error.message().contains(QStringLiteral("最多可读取39个单元格")), qPrintable(error.message()));
    }
}

// Shared texts are counted in characters as they are read.
void XlsxReaderTest::sharedTextBudget()
{
    // Ten items of ten characters make exactly 100, which a limit of 100 accepts and 99 refuses.
    // The cell refers to index 9, the last item, so the whole table must have been read.
    QByteArray strings = "<sst>";
    for (int i = 0; i < 10; ++i)
        strings += "<si><t>" + QByteArray(10, 'x') + "</t></si>";
    const QByteArray bytes =
        XlsxBuilder::workbook({{"S", XlsxBuilder::sheetXml("<row><c t=\"s\"><v>9</v></c></row>")}}, strings + "</sst>")
            .bytes();
    Xls::ReadLimits limits;
    limits.sharedStringCharacters = 100;
    QCOMPARE(Xls::readWorkbookFromBytes(bytes, limits).first().headings, QStringList {QString(10, u'x')});
    limits.sharedStringCharacters = 99;
    try {
        Xls::readWorkbookFromBytes(bytes, limits);
        QFAIL("held more shared text than allowed");
    } catch (const Xls::XlsError& error) {
        QVERIFY2(error.message().contains(QStringLiteral("共用文本超过99个字符")), qPrintable(error.message()));
    }
}

// The reader needs no display, so the tests run with a core application only. The .moc file is
// included because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(XlsxReaderTest)
#include "xlsx_reader_test.moc"
