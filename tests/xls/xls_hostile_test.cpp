/*
 * Checks that oversized or twisted workbooks are either refused for the expected reason or read
 * correctly row by row. Each table row picks a generated shape, its size, the limits and the
 * outcome: a piece of the error text, or an empty text and a row count. The test makes the
 * workbook, opens a SheetRowSource under those limits and walks its one sheet; an XlsError from
 * either step is matched against the expected text. Those texts quote the reader's own messages,
 * so rewording a message breaks its rows here.
 */
#include "tests/xls/HostileWorkbooks.h"
#include "xls/SheetRowSource.h"

#include <QTest>

#include <utility>

// Lets a table column hold ReadLimits; it must stand at global scope, before the column is used.
Q_DECLARE_METATYPE(Xls::ReadLimits)

// Each hostile workbook, made small, read with limits made as small: it is
// refused by the budget named, or read with the rows it holds, one at a time.
class XlsHostileTest : public QObject {
    Q_OBJECT

private slots:
    void refusedOrRead_data();
    void refusedOrRead();
};

void XlsHostileTest::refusedOrRead_data()
{
    QTest::addColumn<QString>("file");
    // QtTest wants the exact column type, hence the qint64(...) around each count.
    QTest::addColumn<qint64>("count");
    QTest::addColumn<Xls::ReadLimits>("limits");
    QTest::addColumn<QString>("refusal");  // empty: read
    QTest::addColumn<int>("rows");

    const Xls::ReadLimits standard;
    // Starts from the standard limits and changes only what the row asks for, so the other budgets
    // stay at their defaults.
    auto with = [&](auto change) {
        Xls::ReadLimits limits;
        change(limits);
        return limits;
    };
    QTest::newRow("nested elements") << "nested.xlsx" << qint64(100'000) << standard << "嵌套超过 64 层" << 0;
    QTest::newRow("number cells past the cell budget")
        << "numbers.xlsx" << qint64(10'000) << with([](Xls::ReadLimits& l) { l.cells = 5'000; })
        << "最多可读取5000个单元格" << 0;
    // This row and the next bracket the edge: a budget equal to the count of 10,000 is enough, one
    // less is refused. The heading row is not among the 99.
    QTest::newRow("rows last first, held within the cell budget")
        << "reversed-rows.xlsx" << qint64(10'000) << with([](Xls::ReadLimits& l) { l.cells = 10'000; }) << "" << 99;
    QTest::newRow("rows last first, past the cell budget")
        << "reversed-rows.xlsx" << qint64(10'000) << with([](Xls::ReadLimits& l) { l.cells = 9'999; })
        << "最多可读取9999个单元格" << 0;
    QTest::newRow("shared texts past their characters")
        << "shared-text.xlsx" << qint64(100'000) << with([](Xls::ReadLimits& l) { l.sharedStringCharacters = 50'000; })
        << "共用文本超过50000个字符" << 0;
    QTest::newRow("one text longer than any cell's")
        << "one-long-text.xlsx" << qint64(2'000'000) << standard << "超过 1048576 字节的文本" << 0;
    QTest::newRow("number format of 300 characters")
        << "long-format.xlsx" << qint64(300) << standard << "超过 255 个字符" << 0;
    // At this length the tag passes 65,536 bytes, so its size is what refuses it, not the
    // 255-character rule of the row above. The 20,000 attributes below meet the same tag limit
    // instead of the limit of 64 attributes.
    QTest::newRow("number format longer than a tag")
        << "long-format.xlsx" << qint64(100'000) << standard << "超过 65536 字节的标记" << 0;
    QTest::newRow("more formats than allowed")
        << "many-formats.xlsx" << qint64(100) << with([](Xls::ReadLimits& l) { l.formats = 50; }) << "超过 50 个" << 0;
    QTest::newRow("cell of 100 attributes")
        << "many-attributes.xlsx" << qint64(100) << standard << "超过 64 个属性" << 0;
    QTest::newRow("cell of 20,000 attributes")
        << "many-attributes.xlsx" << qint64(20'000) << standard << "超过 65536 字节的标记" << 0;
    QTest::newRow("sheet entries naming one part") << "same-part.xlsx" << qint64(20) << standard << "同一部分" << 0;
    // 3 << 20 is 3,145,728, the number in the message. This budget covers the parts together,
    // while partBytes further down covers a single one.
    QTest::newRow("parts unpacking past the package")
        << "many-parts.xlsx" << qint64(5) << with([](Xls::ReadLimits& l) { l.packageBytes = 3 << 20; })
        << "解压后超过 3145728 字节" << 0;
    QTest::newRow("parts holding more elements than the package may")
        << "many-parts.xlsx" << qint64(5) << with([](Xls::ReadLimits& l) { l.elements = 300'000; })
        << "超过 300000 个元素" << 0;
    QTest::newRow("sheet part past its bytes")
        << "rows-300000.xlsx" << qint64(1'000) << with([](Xls::ReadLimits& l) { l.partBytes = 100'000; })
        << "解压后超过 100000 字节" << 0;
    // The count is the last row an .xlsx sheet can have. Rows without text are not counted, so the
    // wide gap before the far cell adds nothing to the 4.
    QTest::newRow("xlsx: three rows and a far cell") << "far-cell.xlsx" << qint64(1'048'576) << standard << "" << 4;
    QTest::newRow("xls: sheet entries naming one sheet")
        << "same-sheet.xls" << qint64(200) << standard << "两个工作表指向同一处" << 0;
    QTest::newRow("xls: nested sheets over the same records")
        << "overlapping-sheets.xls" << qint64(200) << standard << "工作表互相重叠" << 0;
    QTest::newRow("xls: shared texts past their characters")
        << "shared-text.xls" << qint64(400'000) << with([](Xls::ReadLimits& l) { l.sharedStringCharacters = 100'000; })
        << "共用文本超过100000个字符" << 0;
    // Zero rows without a refusal means the workbook is read and has no row to hand over below its
    // headings.
    QTest::newRow("xls: shared texts over many records, within their characters")
        << "shared-text.xls" << qint64(400'000) << standard << "" << 0;
    QTest::newRow("xls: text cells over many windows of the stream, read twice")
        << "long-texts.xls" << qint64(4'000'000) << standard << "" << 499;
    QTest::newRow("xls: text cells last row first, held within their characters")
        << "reversed-long-texts.xls" << qint64(400'000) << standard << "" << 49;
    // The shared text limit also bounds the cell texts held while rows arrive last first.
    QTest::newRow("xls: text cells last row first, past their characters")
        << "reversed-long-texts.xls" << qint64(400'000)
        << with([](Xls::ReadLimits& l) { l.sharedStringCharacters = 100'000; }) << "单元格文本超过100000个字符" << 0;
    QTest::newRow("xls: three rows and a far cell") << "far-cell.xls" << qint64(65'536) << standard << "" << 4;
    QTest::newRow("rows of the records export") << "rows-300000.xlsx" << qint64(1'000) << standard << "" << 1'000;
}

void XlsHostileTest::refusedOrRead()
{
    QFETCH(QString, file);
    QFETCH(qint64, count);
    QFETCH(Xls::ReadLimits, limits);
    QFETCH(QString, refusal);
    QFETCH(int, rows);
    QByteArray bytes = HostileWorkbooks::shape(file).make(count);
    QVERIFY(!bytes.isEmpty());
    try {
        // The source keeps what it needs of the bytes: the caller's are gone.
        Xls::SheetRowSource source = Xls::SheetRowSource::fromBytes(std::exchange(bytes, {}), limits);
        QVERIFY2(refusal.isEmpty(), "read a workbook it should refuse");
        QCOMPARE(source.sheets().size(), 1);
        QCOMPARE(source.sheets().first().rowCount, rows);
        int handed = 0, lastNumber = 0;
        source.readRows(0, [&](int number, const QStringList& cells) {
            ++handed;
            // Strictly rising numbers show that rows stored last first come out sorted and none
            // comes twice. A failed check leaves only this call of the handler; reading goes on,
            // but the test still counts as failed.
            QVERIFY(number > lastNumber);
            lastNumber = number;
            QCOMPARE(cells.size(), source.sheets().first().headings.size());
        });
        QCOMPARE(handed, rows);
    } catch (const Xls::XlsError& error) {
        // An error fails the row when none was expected, and also when it comes from a different
        // limit than the one named.
        QVERIFY2(!refusal.isEmpty() && error.message().contains(refusal), qPrintable(error.message()));
    }
}

QTEST_GUILESS_MAIN(XlsHostileTest)
#include "xls_hostile_test.moc"
