#include "tests/xls/XlsxBuilder.h"
#include "xls/RowsAhead.h"
#include "xls/SheetRowSource.h"
#include "xls/SheetRows.h"
#include "xls/WorkbookRows.h"

#include <QTest>

#include <stdexcept>

// The rows a sheet hands over one at a time are the rows of the whole sheet
// that hold a text, numbered as the spreadsheet shows them, whatever order
// the file keeps its cells in.
class SheetRowSourceTest : public QObject {
    Q_OBJECT

private slots:
    void sameRowsAsTheWholeSheet_data();
    void sameRowsAsTheWholeSheet();
    void rowsReadAgain();
    void rowsReadAhead();
};

void SheetRowSourceTest::sameRowsAsTheWholeSheet_data()
{
    QTest::addColumn<QByteArray>("sheetData");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("plainTable");  // read in one pass as well
    QTest::newRow("rows in order, one empty between")
        << QByteArray("<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>h1</t></is></c><c r=\"C2\"><v>7</v></c></row>"
                      "<row r=\"3\"><c r=\"B3\"><v>1</v></c></row><row r=\"5\"><c r=\"C5\"><v>2</v></c></row>")
        << 2 << true;
    QTest::newRow("a row of empty texts is not handed over")
        << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>"
                      "<row r=\"2\"><c r=\"A2\" t=\"str\"><v></v></c></row><row r=\"3\"><c r=\"B3\"><v>3</v></c></row>")
        << 1 << true;
    QTest::newRow("a cell given twice: the later value")
        << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                      "<row r=\"2\"><c r=\"A2\"><v>5</v></c><c r=\"A2\" t=\"str\"><v></v></c></row>"
                      "<row r=\"3\"><c r=\"A3\" t=\"str\"><v></v></c><c r=\"A3\"><v>6</v></c></row>")
        << 1 << true;
    QTest::newRow("rows out of order")
        << QByteArray("<row r=\"4\"><c r=\"A4\"><v>4</v></c></row><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                      "<row r=\"3\"><c r=\"B3\"><v>3</v></c></row><row r=\"2\"><c r=\"A2\" t=\"str\"><v></v></c></row>")
        << 2 << false;
    QTest::newRow("a row met twice")
        << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>"
                      "<row r=\"3\"><c r=\"A3\"><v>3</v></c></row><row r=\"2\"><c r=\"B2\"><v>9</v></c></row>")
        << 2 << false;
    QTest::newRow("a later row reaching left of the headings")
        << QByteArray("<row r=\"1\"><c r=\"B1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>") << 1
        << false;
    QTest::newRow("no cell at all") << QByteArray("<row r=\"3\"/>") << 0 << true;
}

void SheetRowSourceTest::sameRowsAsTheWholeSheet()
{
    QFETCH(QByteArray, sheetData);
    QFETCH(int, rows);
    const QByteArray bytes = XlsxBuilder::workbook({{"S", XlsxBuilder::sheetXml(sheetData)}}).bytes();
    const Xls::Sheet whole = Xls::readWorkbookFromBytes(bytes).first();
    QList<QPair<int, QStringList>> expected;
    for (int i = 0; i < whole.rows.size(); ++i) {
        const QStringList& row = whole.rows[i];
        if (std::any_of(row.cbegin(), row.cend(), [](const QString& cell) { return !cell.isEmpty(); }))
            expected.append({whole.headingRow + i + 2, row});
    }
    QCOMPARE(expected.size(), rows);

    Xls::SheetRowSource source = Xls::SheetRowSource::fromBytes(bytes);
    QCOMPARE(source.sheets().size(), 1);
    QCOMPARE(source.sheets().first().headings, whole.headings);
    QCOMPARE(source.sheets().first().rowCount, rows);
    QList<QPair<int, QStringList>> handed;
    source.readRows(0, [&](int number, const QStringList& cells) { handed.append({number, cells}); });
    QCOMPARE(handed, expected);

    // In one pass: the same headings and rows, or the sheet is told to be no plain table.
    QFETCH(bool, plainTable);
    handed.clear();
    QStringList headings;
    try {
        Xls::WorkbookRows::fromBytes(bytes).read(
            [&](int, const QString&, const QStringList& cells) {
                headings = cells;
                return true;
            },
            [&](int number, const QStringList& cells) {
                handed.append({number, cells});
            });
        QVERIFY(plainTable);
    } catch (const Xls::SheetOutOfOrder&) {
        QVERIFY(!plainTable);
        return;
    }
    QCOMPARE(headings, whole.headings);
    QCOMPARE(handed, expected);
}

// Each sheet may be read again, with the same rows and without a budget
// spent twice.
void SheetRowSourceTest::rowsReadAgain()
{
    QByteArray data;
    for (int r = 1; r <= 20; ++r)
        data += "<row r=\"" + QByteArray::number(r) + "\"><c><v>" + QByteArray::number(r) + "</v></c></row>";
    const QByteArray bytes =
        XlsxBuilder::workbook({{"A", XlsxBuilder::sheetXml(data)}, {"B", XlsxBuilder::sheetXml(data)}}).bytes();
    Xls::ReadLimits limits;
    limits.cells = 40;
    limits.elements = 200;
    Xls::SheetRowSource source = Xls::SheetRowSource::fromBytes(bytes, limits);
    QStringList first;
    for (int pass = 0; pass < 3; ++pass) {
        QStringList seen;
        for (int sheet = 0; sheet < 2; ++sheet)
            source.readRows(sheet,
                [&](int number, const QStringList& cells) { seen << QString::number(number) + cells.join(u','); });
        QCOMPARE(seen.size(), 38);
        if (pass == 0)
            first = seen;
        QCOMPARE(seen, first);
    }
}

namespace {

struct Handed {
    QStringList steps;  // "sheet name" or "number:cells", in the order handed
    QString failure;  // what the walk threw
};

// Walks the workbook, plainly or ahead, wanting sheets but "B", until a
// handler throws at the row numbered stopAt.
Handed walk(const QByteArray& bytes, const Xls::ReadLimits& limits, bool ahead, int stopAt = -1)
{
    Handed handed;
    Xls::WorkbookRows workbook = Xls::WorkbookRows::fromBytes(bytes, limits);
    const Xls::WorkbookRows::SheetStart start = [&](int sheet, const QString& name, const QStringList&) {
        handed.steps << QString::number(sheet) + name;
        return name != QLatin1String("B");
    };
    const Xls::WorkbookRows::RowHandler handle = [&](int number, const QStringList& cells) {
        if (number == stopAt)
            throw std::runtime_error("stopped by the handler");
        handed.steps << QString::number(number) + u':' + cells.join(u',');
    };
    try {
        if (ahead)
            Xls::ReadRowsAhead(workbook, start, handle, 300);
        else
            workbook.read(start, handle);
    } catch (const Xls::XlsError& error) {
        handed.failure = error.message();
    } catch (const std::runtime_error& error) {
        handed.failure = QString::fromLatin1(error.what());
    }
    return handed;
}

}  // namespace

// Read ahead on a thread of its own, the rows reach the handlers as a plain
// walk hands them: the same rows in the same order, the unwanted sheet left
// out, a budget broken midway thrown after the rows before it, and a handler
// that throws stops the reading.
void SheetRowSourceTest::rowsReadAhead()
{
    QByteArray data;
    for (int r = 1; r <= 3000; ++r)
        data += "<row r=\"" + QByteArray::number(r) + "\"><c><v>" + QByteArray::number(r) + "</v></c></row>";
    const QByteArray bytes = XlsxBuilder::workbook(
        {{"A", XlsxBuilder::sheetXml(data)}, {"B", XlsxBuilder::sheetXml(data)}, {"C", XlsxBuilder::sheetXml(data)}})
                                 .bytes();
    const Handed plain = walk(bytes, {}, false);
    QCOMPARE(plain.steps.size(), 3 + 2 * 2999);
    QVERIFY(plain.failure.isEmpty());
    QCOMPARE(walk(bytes, {}, true).steps, plain.steps);

    Xls::ReadLimits limits;
    limits.cells = 7000;
    const Handed overBudget = walk(bytes, limits, false);
    QVERIFY(!overBudget.failure.isEmpty());
    QVERIFY(overBudget.steps.size() > 3000);  // midway through sheet C
    const Handed overBudgetAhead = walk(bytes, limits, true);
    QCOMPARE(overBudgetAhead.failure, overBudget.failure);
    QCOMPARE(overBudgetAhead.steps, overBudget.steps);

    const Handed stopped = walk(bytes, {}, true, 1500);
    QCOMPARE(stopped.failure, QStringLiteral("stopped by the handler"));
    QCOMPARE(stopped.steps.size(), 1 + 1498);
}

QTEST_GUILESS_MAIN(SheetRowSourceTest)
#include "sheet_row_source_test.moc"
