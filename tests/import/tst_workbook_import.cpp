/*
 * Drives WorkbookImport from end to end: a test writes or picks a workbook, imports it into the
 * store of a temporary program folder, then compares three things that must agree, namely the
 * messages shown, the rows stored and, in some tests, the log. RecordingFeedback collects the
 * messages and progress calls, while storedRows reads the database back as lists of text. Qt Test
 * creates a new folder before each test function and each of its data rows, so the tests share no
 * stored rows and may run in any order. Workbooks come from fixtures, from the program's own
 * export writers, or from cells, XML and bytes put together in the test.
 */
#include "export/ExportFormat.h"
#include "export/ExportWriter.h"
#include "export/SearchExportRows.h"
#include "import/WorkbookImport.h"
#include "store/InvoiceRecording.h"
#include "store/ReimbursementColumns.h"
#include "store/ReimbursementSearch.h"
#include "store/StoreSession.h"
#include "tests/import/ImportFixtures.h"
#include "tests/records/RecordsFixture.h"
#include "tests/support/BenchTable.h"
#include "tests/support/InvoiceKeyCases.h"
#include "tests/support/ProgramFolderFixture.h"
#include "tests/xls/XlsxBuilder.h"
#include "xls/WorkbookReader.h"
#include "xls/XlsWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <memory>

using Xls::Cell;

namespace {

// Records what the import shows, on the calling thread.
struct RecordingFeedback : ImportFeedback {
    // Kept in the order shown. The tests check the size as well as the text, so a second message
    // after a stop or a summary fails them.
    QList<ImportMessage> messages;
    // Stays -1 until progress is reported, which tells "no progress shown" from "0 rows
    // processed".
    int lastProcessed = -1;
    // Tests of a refused heading row, or of a stop at the first data row, expect this to stay 0.
    int processedCalls = 0;

    void showProcessed(int processed, int) override
    {
        // A later call overwrites the value, so after an import it holds the last figure reported.
        // The second argument is ignored.
        lastProcessed = processed;
        ++processedCalls;
    }
    void showMessage(const ImportMessage& message) override { messages.append(message); }
    // Drops caption and icon, so one comparison checks both the wording and the number of
    // messages; tests that care about the caption read messages directly.
    QStringList texts() const
    {
        QStringList t;
        for (const ImportMessage& m : messages)
            t << m.text;
        return t;
    }
};

// The summary text the import must show word for word. The successes are derived from the other
// two figures: summary(3, 1) reads 3 in total, 2 stored, 1 failed.
QString summary(int total, int failures)
{
    return QStringLiteral("导入完毕, 总共 %1 条数据，成功 %2 条，失败 %3 条！")
        .arg(total)
        .arg(total - failures)
        .arg(failures);
}

// Checks a time the import took from the clock, which no fixed text can match. The text must have
// the exact stored form, or the parse gives an invalid time and the answer is false; a difference
// under 60 seconds in either direction passes.
bool isAboutNow(const QString& stored)
{
    const QDateTime t = QDateTime::fromString(stored, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return t.isValid() && qAbs(t.secsTo(QDateTime::currentDateTime())) < 60;
}

}  // namespace

// Qt Test finds the private slots by itself and runs them in the order declared. A slot whose name
// ends in _data fills the table for the slot of the same name without that ending, which then runs
// once for each row.
class WorkbookImportTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and again before each data row, so a row never meets invoices
    // stored by the row before it.
    void init() { folder_ = std::make_unique<ProgramFolderFixture>(); }
    // Also runs after a failed or skipped test. The folder must still be removable at that point,
    // which is why tests that change permissions put them back before their checks.
    void cleanup() { folder_.reset(); }

    void keysThroughTheKeyRule_data();
    void keysThroughTheKeyRule();
    void textComesBackAsExported_data();
    void textComesBackAsExported();
    void reimbursementTime_data();
    void reimbursementTime();

    void reorderedColumnsAndCellKinds();
    void headingRuleRefuses_data();
    void headingRuleRefuses();
    void entryMethodInsteadOfReimburserEndsAtFirstRow();
    void duplicatesEmptyRowAndEmptyText();
    void firstSheetByItsOwnName();
    void longSharedStringTable();
    void integersAndFormulaResults();
    void exportedWorkbookComesBackWhole_data();
    void exportedWorkbookComesBackWhole();
    void longExportContinuesOnMoreSheets();
    void xlsxCellKinds();
    void xlsxSharedStrings();
    void everySheetWithHeadingsIsImported();
    void stopInALaterSheetNamesIt();
    void unreadableXlsx_data();
    void unreadableXlsx();
    void rowThatCannotBeStoredEndsTheImport_data();
    void rowThatCannotBeStoredEndsTheImport();
    void digitalInvoiceKeysAreStoredAsTheyAre();
    void fullDiskCountsAndLogsOnlyStoredRows();
    void storeThatCannotBeWrittenStopsOnce_data();
    void storeThatCannotBeWrittenStopsOnce();
    void unreadableFiles_data();
    void unreadableFiles();
    void budgetBrokenAfterRowsWereStored();

private:
    // Imports a fixture into the current folder's store and returns what the store then holds,
    // including rows from earlier imports in the same test. Pass false for expected when the
    // import must refuse or stop; rows stored before a stop are still returned.
    QList<QStringList> importFixture(const QString& name, RecordingFeedback& feedback, bool expected = true)
    {
        WorkbookImport import(folder_->context(), feedback);
        // QCOMPARE leaves its function with a plain return when it fails, which does not compile
        // in a function that returns a list. Inside the lambda the return ends just the lambda:
        // the failure is recorded and the stored rows are still read.
        [&] { QCOMPARE(import.importWorkbook(fixtureWorkbook(name)), expected); }();
        return storedRows(folder_->context());
    }
    // Owns the temporary folder with the database, the log and the workbooks written by a test. It
    // is set from init() to cleanup(), so no test needs to check it for null.
    std::unique_ptr<ProgramFolderFixture> folder_;
};

namespace {

// A workbook of the six headings and the rows given as text cells, written by the export's own writers.
QString writtenWorkbook(const QString& path, const QList<QStringList>& rows)
{
    // Position of the row to hand out next. The lambda captures it by reference and advances it,
    // so the source runs through rows once and then keeps answering false, which ends the export.
    qsizetype next = 0;
    const ExportRowSource source = [&](QList<ExportCell>& row) {
        if (next == rows.size())
            return false;
        row.clear();
        // An empty text becomes a cell without a value instead of a cell holding an empty string,
        // which is how importedRow's callers leave a field out.
        for (const QString& text : rows[next])
            row.append(text.isEmpty() ? ExportCell {} : ExportCell {text});
        ++next;
        return true;
    };
    // These six titles must stand in the order in which importedRow lists its values, because the
    // rows are written by position and carry no names.
    const QStringList titles = ReimbursementColumns::titles().mid(0, 6);
    // The ending alone picks the format, and the comparison is case-sensitive: a path ending in
    // .XLSX would be written as .xls.
    if (path.endsWith(QLatin1String(".xlsx")))
        WriteXlsxExport(path, titles, source);
    else
        WriteXlsExport(path, titles, source);
    // Returned so that a call can stand directly as the argument of importWorkbook.
    return path;
}

// One row in the order code, number, amount, invoice date, reimbursement time, reimburser. Amount,
// date and reimburser are fixed, so two rows differ just in what the caller passes;
// textComesBackAsExported overwrites positions 3 and 5.
QStringList importedRow(const QString& code, const QString& number, const QString& reimbursedAt)
{
    return {code, number, QStringLiteral("88.50"), QStringLiteral("20190401"), reimbursedAt, QStringLiteral("张三")};
}

}  // namespace

void WorkbookImportTest::keysThroughTheKeyRule_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("storedCode");
    QTest::addColumn<QString>("storedNumber");
    QTest::addColumn<QString>("refusalNames");
    // Crosses the key cases with both formats. The file name serves as the first half of the row's
    // tag and, through its ending, as the choice of writer.
    for (const QString& file : {QStringLiteral("keys.xls"), QStringLiteral("keys.xlsx")}) {
        for (const InvoiceKeyCase& c : InvoiceKeyCases())
            QTest::addRow("%s, %s", qPrintable(file), c.name)
                << file << c.code << c.number << c.storedCode << c.storedNumber << c.refusalNames;
    }
}

// A key as customers write it is stored as the rule writes it, and is the
// same invoice as the key written plainly, at the import and at a scan; a key
// that is no invoice's stops the import at its row, named.
void WorkbookImportTest::keysThroughTheKeyRule()
{
    QFETCH(QString, file);
    QFETCH(QString, code);
    QFETCH(QString, number);
    QFETCH(QString, storedCode);
    QFETCH(QString, storedNumber);
    QFETCH(QString, refusalNames);
    const QString time = QStringLiteral("2019-05-01 10:20:30");
    // The first data row has the key as the case writes it. When the case is an accepted one, the
    // second has the same key in its stored form and must be recognised as a duplicate.
    QList<QStringList> rows {importedRow(code, number, time)};
    if (!storedNumber.isEmpty())
        rows.append(importedRow(storedCode, storedNumber, time));
    RecordingFeedback feedback;
    WorkbookImport import(folder_->context(), feedback);
    const bool imported = import.importWorkbook(writtenWorkbook(folder_->filePath(file), rows));
    const QList<QStringList> stored = storedRows(folder_->context());
    // An empty storedNumber marks a case whose key must be refused. The workbook then has a single
    // data row, so the stop is at sheet row 2, just below the headings.
    if (storedNumber.isEmpty()) {
        QVERIFY(!imported);
        QCOMPARE(feedback.messages.size(), 1);
        const QString text = feedback.messages[0].text;
        QVERIFY2(text.startsWith(QStringLiteral("导入在工作表“Sheet1”第 2 行停止：")) && text.contains(refusalNames),
            qPrintable(text));
        QVERIFY(stored.isEmpty());
        // Ends this data row only; the checks below are for accepted keys.
        return;
    }
    QVERIFY(imported);
    // A duplicate is counted as a failure but does not stop the import: of 2 rows one is stored
    // and one fails, and importWorkbook still returns true.
    QCOMPARE(feedback.texts(), QStringList {summary(2, 1)});
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].mid(0, 2), QStringList({storedCode, storedNumber}));
    StoreSession store(folder_->context());
    // The scan has another reimburser and another entry method than the stored row, so an answer
    // of AlreadyRecorded shows that these two do not make it a different invoice.
    const InvoiceFields scanned {
        storedCode, storedNumber, QStringLiteral("88.50"), QStringLiteral("20190401"), QString()};
    // Both outcomes are cast to int so that a failed comparison prints their numbers.
    QCOMPARE(int(RecordInvoice(folder_->context(), store, scanned, ScannedMethod, QStringLiteral("李四")).outcome),
        int(RecordOutcome::AlreadyRecorded));
}

void WorkbookImportTest::textComesBackAsExported_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xls") << QStringLiteral("text.xls");
    QTest::newRow("xlsx") << QStringLiteral("text.xlsx");
}

// Line breaks, tabs and literal escapes in a text come back as they went out;
// 开票日期 of a date and time, or with slashes, is stored as eight digits.
void WorkbookImportTest::textComesBackAsExported()
{
    QFETCH(QString, file);
    QList<QStringList> rows {importedRow(QStringLiteral("044031800111"), QStringLiteral("00000001"), QString()),
        importedRow(QStringLiteral("044031800111"), QStringLiteral("00000002"), QString())};
    // In an .xlsx file _x0041_ is the escape for the letter A. Unless the writer escapes its
    // underscore, the text would come back as a plain A.
    rows[0][5] = QStringLiteral("张\r\n三\t_x0041_");
    rows[0][3] = QStringLiteral("2019-04-01 10:00:00");
    // Month and day have one digit here, so eight digits come out only if both are padded:
    // 2019/4/9 becomes 20190409.
    rows[1][3] = QStringLiteral("2019/4/9");
    RecordingFeedback feedback;
    QVERIFY(
        WorkbookImport(folder_->context(), feedback).importWorkbook(writtenWorkbook(folder_->filePath(file), rows)));
    const QList<QStringList> stored = storedRows(folder_->context());
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored[0][5], rows[0][5]);
    QCOMPARE(stored[0][3], QStringLiteral("20190401"));
    QCOMPARE(stored[1][3], QStringLiteral("20190409"));
    // The 开票日期 filter finds it.
    ReimbursementFilter filter;
    // Both ends of the range are the same day, so the row is found only if the filter includes its
    // bounds. The other stored row is dated 1 April and must stay out, which leaves a count of 1.
    filter.invoicedFrom = filter.invoicedTo = QDate(2019, 4, 9);
    const SqlStatement count = ReimbursementSearchCount(filter);
    const EngineShell connection(folder_->context());
    QSqlQuery found = connection.run(count.text, count.values);
    // A fresh query result stands before its first record, so next() has to succeed before
    // value(0) can be read.
    QVERIFY(EngineShell::next(found));
    QCOMPARE(found.value(0).toInt(), 1);
}

void WorkbookImportTest::reimbursementTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::newRow("stored form") << "2019-05-01 10:20:30"
                                 << "2019-05-01 10:20:30";
    QTest::newRow("date only") << "2019-05-01"
                               << "2019-05-01 00:00:00";
    QTest::newRow("slashes, no leading zeros") << "2019/5/1 8:05:09"
                                               << "2019-05-01 08:05:09";
    QTest::newRow("without seconds") << "2019/05/01 08:05"
                                     << "2019-05-01 08:05:00";
    QTest::newRow("not a date") << "明天"
                                << "";
    // The form is right but February has no 30th day. The text must be rejected and not rolled
    // over into March.
    QTest::newRow("impossible day") << "2019-02-30 10:00:00"
                                    << "";
    // A bare number given as text is not taken for a date here. Date cells are another matter:
    // reorderedColumnsAndCellKinds covers them.
    QTest::newRow("number") << "43586"
                            << "";
}

void WorkbookImportTest::reimbursementTime()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    // The function is static and takes just the text, so this test runs without a workbook or an
    // import object.
    QCOMPARE(WorkbookImport::reimbursementTimeFromText(text), stored);
}

void WorkbookImportTest::reorderedColumnsAndCellKinds()
{
    RecordingFeedback feedback;
    const QList<QStringList> rows = importFixture("reordered", feedback);
    QCOMPARE(feedback.texts(), QStringList {summary(3, 0)});
    QCOMPARE(feedback.messages.first().caption, QStringLiteral("提示"));
    // The last progress call must give the full count, so the display does not end short of the
    // total.
    QCOMPARE(feedback.lastProcessed, 3);
    QCOMPARE(rows.size(), 3);
    // 1234 as a number cell is padded; 144001900111 as a number cell keeps every digit.
    QCOMPARE(rows[0],
        QStringList({"144001900111", "00001234", "123.45", "20190409", "2019-05-01 10:20:30", "张三", "2", ""}));
    // 2019/04/09 is stored as eight digits; a date-time cell gives 报销时间.
    QCOMPARE(
        rows[1], QStringList({"044001900222", "12345678", "50", "20190409", "2019-05-02 08:00:00", "李四", "2", ""}));
    // A date cell in 开票日期; an empty 报销时间 is the time of the import; no amount.
    QCOMPARE(rows[2].mid(0, 4), QStringList({"044001900333", "00000003", "NULL", "20190410"}));
    // The third row has no reimbursement time of its own. Its first four fields are compared
    // exactly and the time is checked apart, against the clock.
    QVERIFY2(isAboutNow(rows[2][4]), qPrintable(rows[2][4]));
    // The log must name the key as stored: the number cell 1234 appears as 00001234. The lines are
    // joined so that one search covers the whole log.
    QVERIFY(folder_->logLines().join('\n').contains(QStringLiteral("导入报销成功发票信息：144001900111-00001234")));
}

void WorkbookImportTest::headingRuleRefuses_data()
{
    // Each fixture breaks the heading rule in one direction, with a heading too many or one too
    // few, and both must give the same message.
    QTest::addColumn<QString>("fixture");
    QTest::newRow("a seventh heading 备注") << "extra_column";
    QTest::newRow("five allowed headings") << "five_columns";
}

void WorkbookImportTest::headingRuleRefuses()
{
    QFETCH(QString, fixture);
    RecordingFeedback feedback;
    // An empty result shows that nothing was stored, and importFixture itself checks that the
    // import returned false.
    QVERIFY(importFixture(fixture, feedback, false).isEmpty());
    QCOMPARE(feedback.texts(), QStringList {QStringLiteral("请选择有效的Excel表！")});
    QCOMPARE(feedback.messages.first().caption, QStringLiteral("提示"));
    QCOMPARE(feedback.messages.first().icon, ImportMessage::Information);
    // The headings are judged before any row is handled, so no progress may have been reported.
    QCOMPARE(feedback.processedCalls, 0);
}

// Here the headings do get past the heading rule. The refusal comes at the first data row and
// names the row and the column, where headingRuleRefuses expects the general message about
// choosing a valid table.
void WorkbookImportTest::entryMethodInsteadOfReimburserEndsAtFirstRow()
{
    RecordingFeedback feedback;
    QVERIFY(importFixture("entry_method", feedback, false).isEmpty());
    QCOMPARE(feedback.messages.size(), 1);
    const QString text = feedback.messages.first().text;
    QVERIFY2(text.contains(QStringLiteral("第 2 行")) && text.contains(QStringLiteral("报销人")), qPrintable(text));
    // A stopped import must not also claim to be finished: the message of the stop takes the place
    // of the summary.
    QVERIFY(!text.contains(QStringLiteral("导入完毕")));
    QCOMPARE(feedback.processedCalls, 0);
}

void WorkbookImportTest::duplicatesEmptyRowAndEmptyText()
{
    RecordingFeedback feedback;
    const QList<QStringList> rows = importFixture("duplicates", feedback);
    // The row of empty cells is no reimbursement: skipped and not counted.
    QCOMPARE(feedback.texts(), QStringList {summary(3, 1)});
    // Three rows were counted and one of them failed, so two are left in the store.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].mid(0, 6),
        QStringList({"044001900111", "00000001", "10.5", "20190409", "2019-05-01 10:20:30", "张三"}));
    QCOMPARE(rows[1].mid(0, 2), QStringList({"044001900111", "00000002"}));
    // An empty reimburser does not stop the row. The comparison accepts a null QString as well as
    // an empty one, since Qt treats the two as equal.
    QCOMPARE(rows[1][5], QString());
}

// Shows that the import does not depend on the sheet being called Sheet1. A sheet that is passed
// over is listed on a second line of the summary and does not turn the import into a failure.
void WorkbookImportTest::firstSheetByItsOwnName()
{
    RecordingFeedback feedback;
    const QList<QStringList> rows = importFixture("named_sheet", feedback);
    // Its second sheet, of notes, has no heading row and is named.
    QCOMPARE(feedback.texts(),
        QStringList {summary(1, 0) + QStringLiteral("\r\n未导入的工作表（第一行不是有效的标题行）：“其他”")});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][5], QStringLiteral("赵六"));
}

void WorkbookImportTest::longSharedStringTable()
{
    RecordingFeedback feedback;
    const QList<QStringList> rows = importFixture("long_sst", feedback);
    QCOMPARE(feedback.texts(), QStringList {summary(1500, 0)});
    QCOMPARE(rows.size(), 1500);
    // Samples the start, middle and end of the table. For i = 700 the expected row is code
    // 044001900700, number 00000700, amount 700.5 and a name ending in 0700, so a string index
    // that slipped by one would show.
    for (int i : {0, 700, 1499})
        QCOMPARE(rows[i].mid(0, 6),
            QStringList({QStringLiteral("0440019%1").arg(i, 5, 10, QChar('0')),
                QStringLiteral("%1").arg(i, 8, 10, QChar('0')), QString::number(i + 0.5), "20190409",
                "2019-05-01 10:20:30", QStringLiteral("报销人员%1").arg(i, 4, 10, QChar('0'))}));
}

void WorkbookImportTest::integersAndFormulaResults()
{
    RecordingFeedback feedback;
    // The import is expected to fail, yet one row is stored: the row above the bad one is kept.
    const QList<QStringList> rows = importFixture("formulas", feedback, false);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].mid(0, 6),
        QStringList({"144001900444", "00001234", "123.45", "20190409", "2019-05-01 10:20:30", "张三"}));
    // Integers read as Excel stores them; the code 7 is no invoice's.
    const QList<Xls::Sheet> sheets = Xls::readWorkbook(fixtureWorkbook(QStringLiteral("formulas")));
    // The reader's rows begin below the headings, so rows[1] is row 3 of the sheet. That is the
    // row whose code 7 the import names in its message.
    QCOMPARE(sheets[0].rows[1].mid(0, 4), QStringList({"7", "42", "1000", "20190409"}));
    QCOMPARE(feedback.messages.size(), 1);
    QVERIFY2(feedback.messages[0].text.startsWith(QStringLiteral("导入在工作表“Sheet1”第 3 行停止：发票代码“7”无效")),
        qPrintable(feedback.messages[0].text));
}

void WorkbookImportTest::exportedWorkbookComesBackWhole_data()
{
    QTest::addColumn<ExportType>("type");
    QTest::newRow("xls") << ExportType::Excel;
    QTest::newRow("xlsx") << ExportType::Xlsx;
}

// An export stores nothing again in its own company and every row, with its
// own values, in an empty one.
void WorkbookImportTest::exportedWorkbookComesBackWhole()
{
    QFETCH(ExportType, type);
    RecordingFeedback feedback;
    // The two fixtures bring 1500 and 3 invoices with no key in common, which gives the 1503 rows
    // expected below.
    importFixture("long_sst", feedback);
    importFixture("reordered", feedback);
    const QString exported = folder_->filePath("exported." + ExportFormatOf(type).extension);
    QList<int> columns;
    // Takes all search columns, in the order of the full list of titles passed along with them.
    // The import thus meets the heading row of a real export, not the six titles that
    // writtenWorkbook cuts out.
    for (int c = 0; c < SearchColumnCount; ++c)
        columns << c;
    QVERIFY_THROWS_NO_EXCEPTION(WriteExportFile(type, exported, ReimbursementColumns::titles(),
        SearchExportRows(folder_->context(), ReimbursementFilter {}, columns)));

    RecordingFeedback again;
    QVERIFY(WorkbookImport(folder_->context(), again).importWorkbook(exported));
    // Each of the 1503 rows is already stored, so each counts as failed. The import nevertheless
    // runs to its end and returns true.
    QCOMPARE(again.texts(), QStringList {summary(1503, 1503)});
    const QList<QStringList> original = storedRows(folder_->context());
    // The number of stored rows is unchanged, so no duplicate slipped in.
    QCOMPARE(original.size(), 1503);

    // A second folder with its own database, independent of folder_ and removed when the test
    // function ends.
    ProgramFolderFixture empty;
    RecordingFeedback other;
    QVERIFY(WorkbookImport(empty.context(), other).importWorkbook(exported));
    QCOMPARE(other.texts(), QStringList {summary(1503, 0)});
    // The copy is stored in another order than the original, so rows are matched by code and
    // number. A key that is not found gives an empty list, which fails the comparison.
    QHash<QString, QStringList> byKey;
    for (const QStringList& row : original)
        byKey.insert(row[0] + u'-' + row[1], row);
    const QList<QStringList> copied = storedRows(empty.context());
    QCOMPARE(copied.size(), 1503);
    // The first six fields are what the import takes from the workbook; the entry method at
    // position 6 is set by the import itself and may differ from the original.
    for (const QStringList& row : copied)
        QCOMPARE(row.mid(0, 6), byKey.value(row[0] + u'-' + row[1]).mid(0, 6));
}

// An export of more rows than an .xls sheet holds continues on Sheet2, Sheet3:
// it comes back whole, as stored rows into an empty company and as failed
// rows into the one it came from.
void WorkbookImportTest::longExportContinuesOnMoreSheets()
{
    // An .xls sheet holds 65,536 rows, one of them the headings, which leaves 65,535 for data. Two
    // sheets take 131,070 rows, so 131,073 puts the last 3 on a third sheet.
    constexpr int rows = 131073;
    BenchTable::Fill(folder_->context(), rows);
    const QString exported = folder_->filePath("long.xls");
    QList<int> columns;
    for (int c = 0; c < SearchColumnCount; ++c)
        columns << c;
    QVERIFY_THROWS_NO_EXCEPTION(WriteXlsExport(exported, ReimbursementColumns::titles(),
        SearchExportRows(folder_->context(), ReimbursementFilter {}, columns)));
    const QList<Xls::Sheet> sheets = Xls::readWorkbook(exported);
    // Checked before the import, so that a change in how the export splits its rows shows here and
    // not as a puzzling count further down.
    QCOMPARE(sheets.size(), 3);
    QCOMPARE(sheets[2].name, QStringLiteral("Sheet3"));

    RecordingFeedback same;
    QVERIFY(WorkbookImport(folder_->context(), same).importWorkbook(exported));
    QCOMPARE(same.texts(), QStringList {summary(rows, rows)});
    // Progress is counted across the sheets: the last call gives the total of all three, not the 3
    // rows of the last sheet.
    QCOMPARE(same.lastProcessed, rows);

    const QList<QStringList> original = storedRows(folder_->context());
    ProgramFolderFixture empty;
    RecordingFeedback other;
    QVERIFY(WorkbookImport(empty.context(), other).importWorkbook(exported));
    QCOMPARE(other.texts(), QStringList {summary(rows, 0)});
    const QList<QStringList> copied = storedRows(empty.context());
    QCOMPARE(copied.size(), rows);
    // Exported newest first; every row arrives with its own values, imported as 报销方式 2.
    QHash<QString, QStringList> byKey;
    for (const QStringList& row : original)
        byKey.insert(row[0] + u'-' + row[1], row);
    for (const QStringList& row : copied) {
        const QStringList before = byKey.value(row[0] + u'-' + row[1]);
        QCOMPARE(row.mid(0, 6), before.mid(0, 6));
        // The entry method is checked apart, because it must be 2 whatever the original row had.
        QCOMPARE(row[6], QStringLiteral("2"));
    }
}

void WorkbookImportTest::xlsxCellKinds()
{
    RecordingFeedback feedback;
    const QList<QStringList> rows = importFixture("kinds.xlsx", feedback);
    QCOMPARE(feedback.texts(), QStringList {summary(3, 0)});
    QCOMPARE(rows.size(), 3);
    // 发票号码 1234 shown as 00001234 is the number 1234, padded; a date cell and a date-time cell.
    QCOMPARE(rows[0].mid(0, 6),
        QStringList({"044001900111", "00001234", "1234.5", "20190409", "2019-05-02 08:00:00", "张三"}));
    // A date shown as 2019年4月10日 is a date.
    QCOMPARE(
        rows[1].mid(0, 6), QStringList({"044001900222", "12345678", "50", "20190410", "2019-05-01 10:20:30", "李四"}));
    QCOMPARE(rows[2].mid(0, 4), QStringList({"144001900333", "00000003", "NULL", "20190409"}));
    // The third row has no reimbursement time, so it must have received the time of the import.
    QVERIFY2(isAboutNow(rows[2][4]), qPrintable(rows[2][4]));
}

void WorkbookImportTest::xlsxSharedStrings()
{
    RecordingFeedback feedback;
    const QList<QStringList> rows = importFixture("shared_strings.xlsx", feedback);
    QCOMPARE(feedback.texts(), QStringList {summary(3000, 0)});
    QCOMPARE(rows.size(), 3000);
    // For i = 1234 the expected row is code 044001901234, number 00001234, amount 1234 + 34/100 =
    // 1234.34 and name 14, from 1234 % 20. QString::number keeps six significant digits by
    // default, which is enough for the largest amount, 2999.99.
    for (int i : {0, 1, 1234, 2999})
        QCOMPARE(rows[i].mid(0, 6),
            QStringList({QStringLiteral("0440019%1").arg(i, 5, 10, QChar('0')),
                QStringLiteral("%1").arg(i, 8, 10, QChar('0')), QString::number(i + (i % 100) / 100.0), "20190409",
                "2019-05-01 10:20:30", QStringLiteral("报销人%1").arg(i % 20, 2, 10, QChar('0'))}));
}

// Sheets 一月 and 二月 pass the heading rule (二月 repeats an invoice of 一月);
// 说明 does not and is named; the empty 空白 holds nothing to name.
void WorkbookImportTest::everySheetWithHeadingsIsImported()
{
    RecordingFeedback feedback;
    const QList<QStringList> rows = importFixture("two_sheets.xlsx", feedback);
    QCOMPARE(feedback.texts(),
        QStringList {summary(5, 1) + QStringLiteral("\r\n未导入的工作表（第一行不是有效的标题行）：“说明”")});
    // Sheets do not restart the progress count: the rows of both imported sheets add up to 5.
    QCOMPARE(feedback.lastProcessed, 5);
    // Five rows were read and the repeated invoice was refused, so four remain. This shows that
    // duplicates are found across sheets as well as within one.
    QCOMPARE(rows.size(), 4);
    QStringList keysAndNames;
    for (const QStringList& row : rows)
        keysAndNames << row[1] + u' ' + row[5];
    QCOMPARE(keysAndNames, QStringList({"00000001 张三", "00000002 李四", "00000003 王五", "00000004 钱七"}));
    QCOMPARE(rows[2][4], QStringLiteral("2019-06-01 10:20:30"));
}

// The row number in the message counts within its own sheet, while the counts of processed and
// imported rows cover the whole workbook. Here the stop is at row 3 of the second sheet after 2
// rows, one from each sheet.
void WorkbookImportTest::stopInALaterSheetNamesIt()
{
    const QString path = folder_->filePath("sheets.xls");
    Xls::WorkbookWriter writer;
    const QList<Cell> headings = {QStringLiteral("发票代码"), QStringLiteral("发票号码"), QStringLiteral("开票金额"),
        QStringLiteral("开票日期"), QStringLiteral("报销时间"), QStringLiteral("报销人")};
    // A sheet is begun before its rows are appended, and each sheet needs its own heading row or
    // the import would pass over it.
    writer.beginSheet(QStringLiteral("第一批"));
    writer.appendRow(headings);
    writer.appendRow(
        {QStringLiteral("0440019001"), qint64(1), 2.5, QStringLiteral("20190409"), QString(), QStringLiteral("a")});
    writer.beginSheet(QStringLiteral("第二批"));
    writer.appendRow(headings);
    writer.appendRow(
        {QStringLiteral("0440019001"), qint64(2), 2.5, QStringLiteral("20190409"), QString(), QStringLiteral("b")});
    writer.appendRow({QStringLiteral("0440019001"), qint64(3), QStringLiteral("十元"), QStringLiteral("20190409"),
        QString(), QStringLiteral("c")});
    // save() returns the text of an error, so an empty string means that the file was written.
    QCOMPARE(writer.save(path), QString());

    RecordingFeedback feedback;
    QVERIFY(!WorkbookImport(folder_->context(), feedback).importWorkbook(path));
    QCOMPARE(feedback.messages.size(), 1);
    const QString text = feedback.messages.first().text;
    QVERIFY2(text.startsWith(QStringLiteral("导入在工作表“第二批”第 3 行停止：开票金额“十元”")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("此前已处理 2 条数据，其中 2 条已导入。")), qPrintable(text));
    // Both rows ahead of the bad one stay stored, although they come from different sheets.
    QCOMPARE(storedRows(folder_->context()).size(), 2);
}

void WorkbookImportTest::unreadableXlsx_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("truncated") << "truncated"
                               << "已损坏";
    QTest::newRow("damaged") << "damaged"
                             << "已损坏";
    QTest::newRow("encrypted") << "encrypted"
                               << "已用密码加密";
}

// LibreOffice's workbook cut short or with bytes changed, and an encrypted
// package (an OLE2 file of EncryptionInfo and EncryptedPackage) named .xlsx.
void WorkbookImportTest::unreadableXlsx()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFile source(fixtureWorkbook("shared_strings.xlsx"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QByteArray bytes = source.readAll();
    if (kind == "truncated") {
        // A ZIP package keeps its directory at the end, so cutting off the last third removes it.
        bytes.truncate(bytes.size() * 2 / 3);
    } else if (kind == "damaged") {
        // XOR with a value other than zero changes all 64 bytes, and the file keeps its length, so
        // the damage cannot be noticed from the size.
        for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i)
            bytes[i] = char(bytes[i] ^ 0x5a);
    } else {
        bytes = XlsxBuilder::encryptedPackage();
    }
    const QString path = folder_->filePath(kind + ".xlsx");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    // Closed before the import opens the path, since bytes still in the buffer would otherwise be
    // absent from the file.
    out.close();
    RecordingFeedback feedback;
    QVERIFY(!WorkbookImport(folder_->context(), feedback).importWorkbook(path));
    QCOMPARE(feedback.messages.size(), 1);
    QVERIFY2(feedback.messages.first().text.contains(message), qPrintable(feedback.messages.first().text));
    // A workbook that cannot be opened is reported under the same caption as a refused heading
    // row. Stops at a data row use 出现异常 instead.
    QCOMPARE(feedback.messages.first().caption, QStringLiteral("提示"));
    QVERIFY(storedRows(folder_->context()).isEmpty());
}

void WorkbookImportTest::rowThatCannotBeStoredEndsTheImport_data()
{
    // Code and number are of type Cell so that a case can give them as text or as a number; the
    // cases about lost digits need real number cells.
    QTest::addColumn<Cell>("code");
    QTest::addColumn<Cell>("number");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("reimburser");
    QTest::addColumn<QString>("reason");
    const Cell code = QStringLiteral("0440019001");
    const Cell number = qint64(2);
    QTest::newRow("报销时间 not a date") << code << number << "昨天"
                                         << "1"
                                         << "张三"
                                         << "报销时间“昨天”";
    QTest::newRow("开票金额 not a number") << code << number << ""
                                           << "十元"
                                           << "张三"
                                           << "开票金额“十元”";
    // 51 characters are one more than the column takes, so this is the shortest name that must be
    // refused.
    QTest::newRow("database refuses a long name")
        << code << number << ""
        << "1" << QString(51, 'x') << "报销人“" + QString(51, 'x') + "”超过 50 个字符";
    // The amount has to be refused, not rounded to 12.35 or cut to 12.34, because either would
    // store a figure the workbook does not contain.
    QTest::newRow("开票金额 of a tenth of a cent") << code << number << ""
                                                   << "12.345"
                                                   << "张三"
                                                   << "开票金额 12.345 不是精确到分的金额";
    // The comma is refused as part of a text. Accepting just the part before it would turn
    // 1,234.50 into 1.
    QTest::newRow("开票金额 with a group separator") << code << number << ""
                                                     << "1,234.50"
                                                     << "张三"
                                                     << "开票金额“1,234.50”不是数字";
    // Number cells keep 15 significant digits and no leading zero.
    QTest::newRow("发票号码 of 20 digits in a number cell") << Cell(QString()) << Cell(24442000000012345678.0) << ""
                                                            << "1"
                                                            << "张三"
                                                            << "发票号码“24442000000012300000”无效：只剩前 15 位数字";
    // Of 1234567890123456789 the first 15 digits are kept and rounded, which gives 123456789012346
    // followed by four zeros. The message shows this value, the one the workbook really holds.
    QTest::newRow("发票代码 of 19 digits in a number cell") << Cell(1234567890123456789.0) << number << ""
                                                            << "1"
                                                            << "张三"
                                                            << "发票代码“1234567890123460000”无效：只剩前 15 位数字";
    // The code 044031800111 typed into a number cell becomes 44031800111, which has 11 digits. The
    // import must say that a zero was lost and not add one by itself.
    QTest::newRow("发票代码 of 12 digits lost its zero in a number cell")
        << Cell(qint64(44031800111)) << number << ""
        << "1"
        << "张三"
        << "发票代码“44031800111”无效：只有 11 位，开头的 0 已丢失";
    // The same for the shorter kind of code: 0440318001 has 10 digits and arrives as 440318001
    // with 9.
    QTest::newRow("发票代码 of 10 digits lost its zero in a number cell")
        << Cell(qint64(440318001)) << number << ""
        << "1"
        << "张三"
        << "发票代码“440318001”无效：只有 9 位，开头的 0 已丢失";
}

void WorkbookImportTest::rowThatCannotBeStoredEndsTheImport()
{
    QFETCH(Cell, code);
    QFETCH(Cell, number);
    QFETCH(QString, time);
    QFETCH(QString, amount);
    QFETCH(QString, reimburser);
    QFETCH(QString, reason);
    const QString path = folder_->filePath("bad.xls");
    // Without a call to beginSheet the rows go to a sheet named Sheet1, the name that other tests
    // using this writer expect in the message.
    Xls::WorkbookWriter writer;
    writer.appendRow({QStringLiteral("发票代码"), QStringLiteral("发票号码"), QStringLiteral("开票金额"),
        QStringLiteral("开票日期"), QStringLiteral("报销时间"), QStringLiteral("报销人")});
    writer.appendRow(
        {QStringLiteral("0440019001"), qint64(1), 2.5, QStringLiteral("20190409"), QString(), QStringLiteral("a")});
    // The row under test is row 3 of the sheet, between two good ones. The good row before it must
    // be stored; the good row after it would show up in the store if the import went on.
    writer.appendRow({code, number, amount, QStringLiteral("20190409"), time, reimburser});
    writer.appendRow(
        {QStringLiteral("0440019001"), qint64(3), 2.5, QStringLiteral("20190409"), QString(), QStringLiteral("c")});
    QCOMPARE(writer.save(path), QString());

    RecordingFeedback feedback;
    WorkbookImport import(folder_->context(), feedback);
    QVERIFY(!import.importWorkbook(path));
    QCOMPARE(feedback.messages.size(), 1);
    const QString text = feedback.messages.first().text;
    QVERIFY2(text.contains(QStringLiteral("第 3 行")) && text.contains(reason), qPrintable(text));
    // Just the four cases about digits in number cells have 位 in their reason. For them the
    // message must also tell the user to format the cells as text.
    if (reason.contains(QStringLiteral("位")))
        QVERIFY2(text.contains(QStringLiteral("设为文本格式")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("此前已处理 1 条数据，其中 1 条已导入。")), qPrintable(text));
    QCOMPARE(feedback.messages.first().caption, QStringLiteral("出现异常"));
    // The row before it stays stored; the rows after it are not read.
    const QList<QStringList> rows = storedRows(folder_->context());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][1], QStringLiteral("00000001"));
}

// A 数电票 has no 发票代码 and a 20-digit 发票号码; a 12-digit code without a
// leading zero is whole in a number cell.
void WorkbookImportTest::digitalInvoiceKeysAreStoredAsTheyAre()
{
    const QString path = folder_->filePath("keys.xls");
    Xls::WorkbookWriter writer;
    writer.appendRow({QStringLiteral("发票代码"), QStringLiteral("发票号码"), QStringLiteral("开票金额"),
        QStringLiteral("开票日期"), QStringLiteral("报销时间"), QStringLiteral("报销人")});
    writer.appendRow({QString(), QStringLiteral("24442000000012345678"), 112.0, QStringLiteral("20230215"), QString(),
        QStringLiteral("张三")});
    // This number cell has 12 digits, within the 15 that are kept, and starts with 1, so nothing
    // is lost and the code is accepted.
    writer.appendRow({qint64(144031800111), QStringLiteral("00112233"), QString(), QStringLiteral("20230215"),
        QString(), QStringLiteral("李四")});
    QCOMPARE(writer.save(path), QString());
    RecordingFeedback feedback;
    QVERIFY(WorkbookImport(folder_->context(), feedback).importWorkbook(path));
    QCOMPARE(feedback.texts(), QStringList {summary(2, 0)});
    const QList<QStringList> rows = storedRows(folder_->context());
    QCOMPARE(rows.size(), 2);
    // The code is stored as an empty text and the number keeps its 20 digits, since it was a text
    // cell. The amount 112.0 reads back as 112.
    QCOMPARE(rows[0].mid(0, 4), QStringList({"", "24442000000012345678", "112", "20230215"}));
    QCOMPARE(rows[1].mid(0, 2), QStringList({"144031800111", "00112233"}));
    // The second time the same invoices are refused as stored.
    RecordingFeedback again;
    QVERIFY(WorkbookImport(folder_->context(), again).importWorkbook(path));
    // Both rows fail as duplicates, which shows that an invoice without a code is also recognised
    // by its number when it comes again.
    QCOMPARE(again.texts(), QStringList {summary(2, 2)});
}

// The database's disk fills up during the import: the summary and the log
// name exactly the rows that are stored, whatever batch the commit lost.
void WorkbookImportTest::fullDiskCountsAndLogsOnlyStoredRows()
{
    const QString path = folder_->filePath("many.xls");
    Xls::WorkbookWriter writer;
    writer.appendRow({QStringLiteral("发票代码"), QStringLiteral("发票号码"), QStringLiteral("开票金额"),
        QStringLiteral("开票日期"), QStringLiteral("报销时间"), QStringLiteral("报销人")});
    // All 20,000 keys differ, so no row can fail as a duplicate and the end of the import can be
    // put down to the full disk.
    for (int i = 0; i < 20000; ++i)
        writer.appendRow({QStringLiteral("044031900111"), QStringLiteral("%1").arg(i, 8, 10, QChar(u'0')), 12.5,
            QStringLiteral("20190409"), QString(), QStringLiteral("报销人%1").arg(i)});
    QCOMPARE(writer.save(path), QString());

    const QString company = folder_->companyFolder();
    const QString saved = folder_->filePath("fpbx.db.saved");
    // Mounting over the company folder hides what it holds. The database is therefore copied out
    // first and copied back once the small disk is in place; the workbook and the copy must lie
    // outside the mounted folder to stay readable.
    QVERIFY(QFile::copy(folder_->databasePath(), saved));
    SmallFileSystem disk(company, 1500);
    // Mounting needs rights that an ordinary user lacks, so the test is then skipped and not
    // failed.
    if (!disk.mounted())
        QSKIP("no small tmpfs can be mounted here (needs root)");
    QVERIFY(QFile::copy(saved, folder_->databasePath()));

    RecordingFeedback feedback;
    QVERIFY(!WorkbookImport(folder_->context(), feedback).importWorkbook(path));
    QCOMPARE(feedback.messages.size(), 1);
    const QString text = feedback.messages.first().text;
    // Captures the row of the stop, the cause, the rows processed and the rows imported, in that
    // order. The anchors make sure that the message has nothing before or after these parts.
    static const QRegularExpression stopped(QStringLiteral(
        "^导入在工作表“Sheet1”第 (\\d+) 行停止：(.+)\r\n此前已处理 (\\d+) 条数据，其中 (\\d+) 条已导入。$"));
    const QRegularExpressionMatch match = stopped.match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text));
    QVERIFY2(match.captured(2).contains(QStringLiteral("full")), qPrintable(text));
    const int imported = match.captured(4).toInt();
    // Rows of the batch that was lost may not count as processed either, and no row fails as a
    // duplicate, so both figures must be equal.
    QCOMPARE(match.captured(3).toInt(), imported);
    // The message names the first row that is not stored. With 5000 rows stored, these are sheet
    // rows 2 to 5001 below the headings, so the stop is at row 5002.
    QCOMPARE(match.captured(1).toInt(), imported + 2);

    const QList<QStringList> rows = storedRows(folder_->context());
    QCOMPARE(rows.size(), imported);
    // One line for each batch committed: its first and last key and how many, in the order stored.
    static const QRegularExpression batchLine(
        QStringLiteral("导入报销成功发票信息：(\\d+-\\d+)(?: 至 (\\d+-\\d+))?，共 (\\d+) 条$"));
    // Number of stored rows accounted for by the log lines so far, and so also the index in rows
    // where the next batch must begin.
    int logged = 0;
    for (const QString& line : folder_->logLines()) {
        const QRegularExpressionMatch batch = batchLine.match(line);
        // The log may hold other lines as well; they are passed over.
        if (!batch.hasMatch())
            continue;
        const int count = batch.captured(3).toInt();
        // This has to come before the comparisons below, which use logged + count - 1 as an index
        // into rows and would read past its end if the log claimed too much.
        QVERIFY2(count > 0 && logged + count <= imported, qPrintable(line));
        // A batch of one row is logged with a single key, and the second group is then empty, so
        // the first key is also the last.
        const QString last = batch.captured(2).isEmpty() ? batch.captured(1) : batch.captured(2);
        QCOMPARE(batch.captured(1), rows[logged][0] + u'-' + rows[logged][1]);
        // If the first batch had 500 rows, it must end at rows[499] and the next must begin at
        // rows[500], so the batches leave no gap and do not overlap.
        QCOMPARE(last, rows[logged + count - 1][0] + u'-' + rows[logged + count - 1][1]);
        logged += count;
    }
    QCOMPARE(logged, imported);
}

void WorkbookImportTest::storeThatCannotBeWrittenStopsOnce_data()
{
    QTest::addColumn<QString>("store");
    QTest::newRow("a folder where the database should be") << "folder";
    QTest::newRow("read-only company folder") << "read-only";
    QTest::newRow("server that does not run") << "no server";
}

// Every row would fail alike: the import stops at its first row with one
// message naming the row, the cause and what was stored.
void WorkbookImportTest::storeThatCannotBeWrittenStopsOnce()
{
    QFETCH(QString, store);
    const QString path = folder_->filePath("rows.xls");
    Xls::WorkbookWriter writer;
    writer.appendRow({QStringLiteral("发票代码"), QStringLiteral("发票号码"), QStringLiteral("开票金额"),
        QStringLiteral("开票日期"), QStringLiteral("报销时间"), QStringLiteral("报销人")});
    // The seven zeros and one digit make eight digits, which holds for i up to 9; a longer loop
    // would need real padding.
    for (int i = 1; i <= 5; ++i)
        writer.appendRow({QStringLiteral("044031900111"), QStringLiteral("0000000%1").arg(i), 12.5,
            QStringLiteral("20190409"), QString(), QStringLiteral("张三")});
    QCOMPARE(writer.save(path), QString());

    // A copy, so the server settings made below do not reach the context that the fixture hands
    // out.
    ProgramContext context = folder_->context();
    QString cause;
    if (store == "folder") {
        // The file has to go before a folder can take its name. The folder then stands exactly
        // where the database would be opened or created.
        QVERIFY(QFile::remove(folder_->databasePath()));
        QDir(folder_->companyFolder()).mkdir(QStringLiteral("fpbx.db"));
        cause = folder_->databasePath();
    } else if (store == "read-only") {
        QFile::setPermissions(folder_->companyFolder(), QFile::ReadOwner | QFile::ExeOwner);
        // Root can write in spite of the permission bits, so the case cannot be produced for that
        // user. The permissions are restored before the skip, because QSKIP leaves the function at
        // once.
        if (QFileInfo(folder_->companyFolder()).isWritable()) {
            QFile::setPermissions(folder_->companyFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("this user writes every folder (root): fphxctl's test runs it as another user");
        }
        cause = QStringLiteral("文件夹“%1”不能写入")
                    .arg(QDir::toNativeSeparators(QFileInfo(folder_->companyFolder()).absoluteFilePath()));
    } else {
        context.store.engine = StoreSettings::Engine::Postgresql;
        context.store.host = folder_->filePath("no-server");  // a socket folder where no server listens
        context.store.databaseName = QStringLiteral("fphx");
        context.store.user = QStringLiteral("fphx");
        cause = QStringLiteral("无法连接数据库服务器 ") + context.store.serverText();
    }
    RecordingFeedback feedback;
    // The result is kept and the permissions are restored before the first check. A failing check
    // returns immediately and would leave cleanup() with a folder it cannot empty.
    const bool completed = WorkbookImport(context, feedback).importWorkbook(path);
    QFile::setPermissions(folder_->companyFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!completed);
    QCOMPARE(feedback.messages.size(), 1);
    QCOMPARE(feedback.messages.first().caption, QStringLiteral("出现异常"));
    const QString text = feedback.messages.first().text;
    QVERIFY2(text.startsWith(QStringLiteral("导入在工作表“Sheet1”第 2 行停止：")), qPrintable(text));
    QVERIFY2(text.contains(cause), qPrintable(text));
    // Zero rows processed shows that the row which met the error is not counted, neither as
    // imported nor as failed.
    QVERIFY2(text.endsWith(QStringLiteral("此前已处理 0 条数据，其中 0 条已导入。")), qPrintable(text));
}

void WorkbookImportTest::unreadableFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("garbage") << "garbage"
                             << "不是Excel工作簿";
    QTest::newRow("truncated") << "truncated"
                               << "";
    QTest::newRow("Excel 95") << "biff5"
                              << "Excel 5.0/95";
}

void WorkbookImportTest::unreadableFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // All three kinds are named .xls, so they have to be told apart by their content.
    const QString path = folder_->filePath(kind + ".xls");
    QFile source(fixtureWorkbook("long_sst"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray whole = source.readAll();
    if (kind == "biff5") {
        // An Excel 95 file keeps its records in a stream named "Book".
        gsf_init();
        GsfOutput* out = gsf_output_stdio_new(path.toLocal8Bit().constData(), nullptr);
        GsfOutfile* ole = gsf_outfile_msole_new(out);
        GsfOutput* book = gsf_outfile_new_child(ole, "Book", FALSE);
        // The stream is 8 + 4096 = 4104 bytes long, which is more than the 4096 bytes below which
        // OLE2 keeps a stream among its small blocks.
        const QByteArray bof = QByteArray::fromHex("0908080000050500") + QByteArray(4096, '\0');
        gsf_output_write(book, bof.size(), reinterpret_cast<const guint8*>(bof.constData()));
        // The inner stream is closed before the container. libgsf writes the container's directory
        // when the outer file closes, and by then the size of the stream must be final.
        gsf_output_close(book);
        g_object_unref(book);
        gsf_output_close(GSF_OUTPUT(ole));
        g_object_unref(ole);
        g_object_unref(out);
    } else {
        // The QFile is closed when it goes out of scope at the end of this branch, before the
        // import opens the path. The garbage is 16 bytes repeated 500 times, so 8000 bytes without
        // any workbook structure.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kind == "garbage" ? QByteArray("not a workbook\r\n").repeated(500) : whole.left(whole.size() / 3));
    }
    RecordingFeedback feedback;
    WorkbookImport import(folder_->context(), feedback);
    QVERIFY(!import.importWorkbook(path));
    QCOMPARE(feedback.messages.size(), 1);
    QVERIFY2(feedback.messages.first().text.contains(message), qPrintable(feedback.messages.first().text));
    QCOMPARE(feedback.messages.first().caption, QStringLiteral("提示"));
    // Unlike a stop at a bad row, a file that cannot be read must leave the store without a single
    // row.
    QVERIFY(storedRows(folder_->context()).isEmpty());
}

// The workbook is read once as its rows are stored: a later sheet that breaks
// the cell budget (a far cell makes each of its rows 16,384 cells wide) stops
// the import with the reader's message once rows are committed; the open
// batch is not stored, and the summary, the store and the log agree.
void WorkbookImportTest::budgetBrokenAfterRowsWereStored()
{
    constexpr int Rows = 3000;
    QByteArray data = "<row r=\"1\">";
    const QStringList headings = ReimbursementColumns::titles().mid(0, 6);
    // The column letter is counted on from A, which works up to 26 columns; the six headings take
    // A to F.
    for (int c = 0; c < headings.size(); ++c)
        data += "<c r=\"" + QByteArray(1, char('A' + c)) + "1\" t=\"inlineStr\"><is><t>" + headings[c].toUtf8() +
            "</t></is></c>";
    data += "</row>";
    // Data row i stands in sheet row i + 2, below the headings. The invoice numbers run from
    // 10000000 to 10002999, so they have eight digits without padding and none repeats. Column E,
    // the reimbursement time, is left out.
    for (int i = 0; i < Rows; ++i) {
        const QByteArray r = QByteArray::number(i + 2);
        data += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>044001900111</t></is></c><c r=\"B" +
            r + "\" t=\"inlineStr\"><is><t>" + QByteArray::number(10000000 + i) + "</t></is></c><c r=\"C" + r +
            "\"><v>12.5</v></c><c r=\"D" + r + "\" t=\"inlineStr\"><is><t>20190409</t></is></c><c r=\"F" + r +
            "\" t=\"inlineStr\"><is><t>张三</t></is></c></row>";
    }
    // XFD is column 16,384, the last one of a sheet. With that width the 600 rows come to
    // 9,830,400 cells, above the limit of 8,000,000, though the file itself holds just 601 small
    // cells.
    QByteArray wide = "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"XFD1\"><v>1</v></c></row>";
    for (int r = 2; r <= 600; ++r)
        wide += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>1</v></c></row>";
    const QString path = folder_->filePath("later-sheet-too-large.xlsx");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The order of the sheets matters: Sheet1 comes first so that its rows are being stored by the
    // time the reader reaches the wide sheet.
    file.write(XlsxBuilder::workbook({{"Sheet1", XlsxBuilder::sheetXml(data)}, {"Wide", XlsxBuilder::sheetXml(wide)}})
                   .bytes());
    file.close();

    RecordingFeedback feedback;
    QVERIFY(!WorkbookImport(folder_->context(), feedback).importWorkbook(path));
    QCOMPARE(feedback.messages.size(), 1);
    QCOMPARE(feedback.messages.first().caption, QStringLiteral("出现异常"));
    const QString text = feedback.messages.first().text;
    // The message names Sheet1 although the limit is broken in the second sheet, because the
    // position given is that of the first row not stored.
    static const QRegularExpression stopped(
        QStringLiteral("^导入在工作表“Sheet1”第 (\\d+) 行停止：工作表太大：最多可读取"
                       "8000000个单元格，请分成几个工作簿导入\r\n此前已处理 (\\d+) "
                       "条数据，其中 (\\d+) 条已导入。$"));
    const QRegularExpressionMatch match = stopped.match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text));
    const int stored = match.captured(3).toInt();
    // At least one batch must have been committed, or the test would show nothing about rows
    // stored before the stop.
    QVERIFY2(stored > 0 && stored <= Rows, qPrintable(text));
    QCOMPARE(match.captured(2).toInt(), stored);
    // The headings take row 1, so the stored rows end at row stored + 1 and the stop is named one
    // row further down.
    QCOMPARE(match.captured(1).toInt(), stored + 2);
    QCOMPARE(storedRows(folder_->context()).size(), stored);
    int logged = 0;
    for (const QString& line : folder_->logLines()) {
        // The text searched for is three characters long, so at + 3 is where the number starts,
        // and section() takes it up to the next space: from "，共 500 条" it gets 500. Lines without
        // this text add nothing.
        if (const qsizetype at = line.indexOf(QStringLiteral("，共 ")); at >= 0)
            logged += line.mid(at + 3).section(u' ', 0, 0).toInt();
    }
    QCOMPARE(logged, stored);
}

// Runs the tests with a QCoreApplication, so no display is needed. As the Q_OBJECT class is
// defined in a .cpp file, the output of moc has to be included after it.
QTEST_GUILESS_MAIN(WorkbookImportTest)
#include "tst_workbook_import.moc"
