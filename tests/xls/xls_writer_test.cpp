/*
 * Saves workbooks with WorkbookWriter and checks them with FreeXlReader, so that an error shared
 * by the project's own writer and reader cannot hide. The cases cover how cell values are stored,
 * the table of shared texts, sheet names, and what happens when a workbook cannot be saved. save()
 * returns an empty string on success and the error text otherwise, so each test looks at that
 * before it opens the file. The files go to a temporary folder owned by the test object.
 */
#include "tests/xls/FreeXlReader.h"
#include "xls/XlsWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Xls::Cell;

class XlsWriterTest : public QObject {
    Q_OBJECT
private slots:
    void cellTypesReadBack_data();
    void cellTypesReadBack();
    void sharedStringsContinueOverRecords();
    void repeatedTextIsSharedOnce();
    void sheetsKeepOrderAndNames();
    void tooManyRowsIsRefused();
    void unwritablePathGivesTheError();
    void emptyWorkbookHasOneEmptySheet();

private:
    QTemporaryDir dir_;
};

void XlsWriterTest::cellTypesReadBack_data()
{
    QTest::addColumn<Cell>("cell");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("small integer as RK") << Cell(qint64(2)) << "int" << QVariant(2);
    // The lowest integer an RK can hold: it has 30 bits with a sign, so the range is -536870912 to
    // 536870911. The value 536870912 below is one too many and must be stored as a double.
    QTest::newRow("negative integer as RK") << Cell(qint64(-536870912)) << "int" << QVariant(-536870912);
    QTest::newRow("integer past RK as NUMBER") << Cell(qint64(44001900111)) << "double" << QVariant(44001900111.0);
    QTest::newRow("integer just past RK") << Cell(qint64(536870912)) << "double" << QVariant(536870912.0);
    QTest::newRow("number") << Cell(1234.56) << "double" << QVariant(1234.56);
    QTest::newRow("blank") << Cell() << "null" << QVariant();
    QTest::newRow("empty text is blank") << Cell(QString()) << "null" << QVariant();
    QTest::newRow("latin text") << Cell(QStringLiteral("044001900111")) << "text" << QVariant("044001900111");
    QTest::newRow("latin-1 text") << Cell(QStringLiteral("café")) << "text" << QVariant(QStringLiteral("café"));
    QTest::newRow("chinese text") << Cell(QStringLiteral("发票代码")) << "text" << QVariant(QStringLiteral("发票代码"));
}

void XlsWriterTest::cellTypesReadBack()
{
    QFETCH(Cell, cell);
    QFETCH(QString, type);
    QFETCH(QVariant, value);
    const QString path = dir_.filePath(QStringLiteral("cell.xls"));
    Xls::WorkbookWriter writer;
    writer.beginSheet(QStringLiteral("表一"));
    writer.appendRow({QStringLiteral("heading"), QStringLiteral("标题")});
    // The cell under test goes to row 1, column 1, next to a text, so the row exists for the
    // reader even when that cell is blank.
    writer.appendRow({QStringLiteral("x"), cell});
    QCOMPARE(writer.save(path), QString());

    FreeXlReader xls(path);
    QVERIFY(xls.isOpen());
    QVERIFY(xls.selectSheet(0));
    QCOMPARE(xls.rows(), 2);
    QCOMPARE(xls.type(1, 1), type);
    QCOMPARE(xls.value(1, 1), value);
    QCOMPARE(xls.value(0, 1), QVariant(QStringLiteral("标题")));
}

void XlsWriterTest::sharedStringsContinueOverRecords()
{
    // Enough distinct texts for several CONTINUE records, mixing one-byte and
    // two-byte strings, and one string longer than a whole record.
    QStringList texts;
    // Every third text is plain ASCII and the others contain Chinese, so one-byte and two-byte
    // strings keep alternating wherever a record happens to end.
    for (int i = 0; i < 3000; ++i)
        texts << (i % 3 ? QStringLiteral("报销人员%1号").arg(i) : QStringLiteral("code-%1").arg(i, 12, 10, QChar('0')));
    // A record holds at most 8224 bytes. This text needs about 10000 and the next about 9000, so
    // both must be split within their characters, one in two-byte and one in one-byte form.
    texts << QString(5000, QChar(0x7968)) + QStringLiteral("end");
    texts << QString(9000, QChar('a')) + QStringLiteral("end");
    // Shows that the table is still in step after the two long strings.
    texts << QStringLiteral("after the long ones");

    const QString path = dir_.filePath(QStringLiteral("sst.xls"));
    Xls::WorkbookWriter writer;
    writer.beginSheet(QStringLiteral("Sheet1"));
    for (const QString& t : texts)
        writer.appendRow({t, qint64(texts.indexOf(t))});
    QCOMPARE(writer.save(path), QString());

    FreeXlReader xls(path);
    QVERIFY(xls.isOpen());
    QVERIFY(xls.selectSheet(0));
    QCOMPARE(xls.rows(), int(texts.size()));
    for (int r = 0; r < texts.size(); ++r) {
        QCOMPARE(xls.type(r, 0), QStringLiteral("text"));
        QCOMPARE(xls.value(r, 0).toString(), texts[r]);
    }
}

void XlsWriterTest::repeatedTextIsSharedOnce()
{
    const QString path = dir_.filePath(QStringLiteral("repeat.xls"));
    Xls::WorkbookWriter writer;
    // Rows may be added without beginSheet(); the writer then starts a sheet by itself.
    for (int i = 0; i < 20000; ++i)
        writer.appendRow({QStringLiteral("张三"), QStringLiteral("2019-04-09 10:00:00")});
    QCOMPARE(writer.save(path), QString());
    // 20,000 rows of two LABELSST cells (14 bytes each) and a two-entry table.
    QVERIFY(QFile(path).size() < 20000 * 2 * 14 + 8192);
    FreeXlReader xls(path);
    QVERIFY(xls.selectSheet(0));
    QCOMPARE(xls.value(19999, 0).toString(), QStringLiteral("张三"));
}

void XlsWriterTest::sheetsKeepOrderAndNames()
{
    const QString path = dir_.filePath(QStringLiteral("sheets.xls"));
    Xls::WorkbookWriter writer;
    writer.beginSheet(QStringLiteral("数据"));
    writer.appendRow({qint64(1)});
    // A name may occur once in a workbook, so the second one must become "数据(2)". The characters /
    // and : are not allowed in sheet names and turn into underscores.
    writer.beginSheet(QStringLiteral("数据"));
    writer.appendRow({qint64(2)});
    writer.beginSheet(QStringLiteral("a/b:c"));
    writer.appendRow({qint64(3)});
    QCOMPARE(writer.save(path), QString());

    FreeXlReader xls(path);
    QCOMPARE(xls.sheetCount(), 3);
    QCOMPARE(xls.sheetName(0), QStringLiteral("数据"));
    QCOMPARE(xls.sheetName(1), QStringLiteral("数据(2)"));
    QCOMPARE(xls.sheetName(2), QStringLiteral("a_b_c"));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(xls.selectSheet(i));
        // Each sheet holds its own number, so this also catches names that are right but attached
        // to the wrong sheet.
        QCOMPARE(xls.value(0, 0), QVariant(i + 1));
    }
}

void XlsWriterTest::tooManyRowsIsRefused()
{
    const QString path = dir_.filePath(QStringLiteral("big.xls"));
    Xls::WorkbookWriter writer;
    // The <= adds one row more than a sheet can hold. The result of appendRow() is not looked at
    // here: the refusal must still be known when save() is called.
    for (int i = 0; i <= Xls::MaxRowsPerSheet; ++i)
        writer.appendRow({qint64(i)});
    const QString error = writer.save(path);
    QVERIFY(error.contains(QString::number(Xls::MaxRowsPerSheet)));
    QVERIFY(!QFile::exists(path));
}

void XlsWriterTest::unwritablePathGivesTheError()
{
    Xls::WorkbookWriter writer;
    writer.appendRow({qint64(1)});
    // The parent folders do not exist, and save() must report that and not create them.
    QVERIFY(!writer.save(dir_.filePath(QStringLiteral("no/such/folder/x.xls"))).isEmpty());
}

void XlsWriterTest::emptyWorkbookHasOneEmptySheet()
{
    const QString path = dir_.filePath(QStringLiteral("empty.xls"));
    Xls::WorkbookWriter writer;
    // No sheet was begun, but a workbook needs at least one, so save() has to add an empty one.
    QCOMPARE(writer.save(path), QString());
    FreeXlReader xls(path);
    QVERIFY(xls.isOpen());
    QCOMPARE(xls.sheetCount(), 1);
}

QTEST_GUILESS_MAIN(XlsWriterTest)
#include "xls_writer_test.moc"
