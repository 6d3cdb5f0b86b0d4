// The records window while the store is slow, on both engines: the embedded
// SQLite file and the real PostgreSQL server the test run starts (socket
// folder in FPHX_TEST_PGHOST).
#include "records/RecordsModel.h"
#include "records/RecordsWindow.h"
#include "tests/records/RecordsFixture.h"
#include "tests/store/EngineCompany.h"
#include "tests/support/BenchTable.h"
#include "tests/support/FakeDialogs.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <optional>

namespace {

// By time, newest first, these read 00000002 (today 09:00), 00000001 (today 08:00), 00000003
// (yesterday 10:00). The tests rely on that order: grid row 0 is 李四's, row 1 is 张三's. Only
// 00000003 has the code ending in 222.
const QList<StoredRow> Rows {
    {"044031900111", "00000001", "88.50", "20190401", DayTime(0, "08:00:00"), "张三", "0"},
    {"044031900111", "00000002", "100", "20190402", DayTime(0, "09:00:00"), "李四", "1"},
    {"044031900222", "00000003", "5", "20190403", DayTime(-1, "10:00:00"), "王五", "0"},
};

// Another desk's transaction holding the table: on the server an ACCESS
// EXCLUSIVE lock, which stops reads and writes; on SQLite the write lock,
// which stops writes (a reader of the write-ahead log is never stopped).
class TableLock {
public:
    explicit TableLock(const ProgramContext& context) : connection_(std::in_place, context)
    {
        // The constructor returns with the lock held, so whatever the window starts afterwards
        // meets it.
        if (connection_->onServer()) {
            connection_->execute(QStringLiteral("BEGIN"));
            connection_->execute(QStringLiteral("LOCK TABLE 发票报销 IN ACCESS EXCLUSIVE MODE"));
        } else {
            // A plain BEGIN would take no lock until its first write; IMMEDIATE takes the write
            // lock here.
            connection_->execute(QStringLiteral("BEGIN IMMEDIATE"));
        }
    }
    // Ends the transaction by closing its connection.
    void release() { connection_.reset(); }

private:
    // Optional, so that release() can close it in the middle of a test; otherwise the lock goes at
    // the end of the scope.
    std::optional<EngineShell> connection_;
};

// Many rows, 100 seconds apart back from now, a quarter of them 张三's: made
// by the database itself, as a row at a time would take long.
void FillMany(const ProgramContext& context, int rows)
{
    if (context.store.onServer())
        return BenchTable::Fill(context, rows);
    // Row i = 100, for example, gets number 00000100, code 044001900003 (100 % 97 = 3), a time
    // 10,000 seconds ago, way 1, amount 1.00 and 张三 (100 % 4 = 0). The numbers differ from row to
    // row, so no two rows share a key. The recursion starts from a row of its own, so even a count
    // of 0 inserts one.
    EngineShell connection(context);
    connection.run(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
            "INSERT INTO 发票报销 (发票号码, 发票代码, 报销时间, 报销方式, 校验码, 开票日期, 开票金额, 报销人) "
            "SELECT printf('%08d', i), '04400190' || printf('%04d', i % 97), "
            "datetime('now', 'localtime', '-' || (i * 100) || ' seconds'), i % 3, '', "
            "strftime('%Y%m%d', 'now', 'localtime', '-' || (i * 100) || ' seconds'), (i % 100000) / 100.0, "
            "CASE i % 4 WHEN 0 THEN '张三' WHEN 1 THEN '李四' WHEN 2 THEN '王五' ELSE '赵六' END FROM n"),
        {rows});
}

}  // namespace

// Each test sets up a company on the engine its data row names, fills the table, opens the window
// and then works it by clicks and keys. Answers to dialogs have to be queued in dialogs_ before
// the action that asks for them.
class RecordsWorkerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A failure here keeps QtTest from running any test function, the SQLite rows included.
        QVERIFY2(!qEnvironmentVariableIsEmpty("FPHX_TEST_PGHOST"),
            "FPHX_TEST_PGHOST names no server: run through ctest, which starts one");
    }
    void cleanup()
    {
        // The window goes first, as it was built on the company's context and its dialogs are
        // answered by dialogs_. This also runs after a test that failed halfway, when some of the
        // three may be empty.
        form_.reset();
        dialogs_.reset();
        company_.reset();
    }

    // What the operator asked for waits on another desk's lock while the
    // window's event loop turns; it is done once the lock goes.
    void waitsOnALockedTableWithoutFreezing_data()
    {
        // There is no row for a search on SQLite: the write lock does not stop a reader, so
        // nothing would wait.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("operation");
        QTest::newRow("sqlite: correction") << "sqlite"
                                            << "correction";
        QTest::newRow("sqlite: deletion") << "sqlite"
                                          << "deletion";
        QTest::newRow("postgresql: search") << "postgresql"
                                            << "search";
        QTest::newRow("postgresql: correction") << "postgresql"
                                                << "correction";
        QTest::newRow("postgresql: deletion") << "postgresql"
                                              << "deletion";
    }
    void waitsOnALockedTableWithoutFreezing()
    {
        QFETCH(QString, engine);
        QFETCH(QString, operation);
        open(engine);
        // The filter keeps the server counting the table itself, not its kept total.
        TableLock lock(company_->context());
        // The timer fires only while this thread's event loop turns, so the ticks show that the
        // window is not frozen.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(20);

        if (operation == QLatin1String("search")) {
            click("searchButton");
        } else if (operation == QLatin1String("correction")) {
            // Row 1 is 00000001, so this changes 张三 to 赵六. The answer is queued ahead of the click
            // that opens the input dialog.
            dialogs_->inputAnswers.enqueue(QStringLiteral("赵六"));
            clickCell(1, SearchReimburser);
        } else {
            // The key acts on the current row, again 00000001; the queued Ok answers the question
            // before deleting.
            grid()->setCurrentIndex(model()->index(1, 0));
            dialogs_->buttonAnswers.enqueue(QMessageBox::Ok);
            QTest::keyClick(grid(), Qt::Key_Delete, Qt::ControlModifier);
        }
        // Five ticks take about 100 ms. The lock is released further down by this same thread, so
        // an action that waited for the store inside the click would hold up its own release.
        QTRY_VERIFY(ticks >= 5);
        // Without this the test could pass on an operation that never met the lock.
        QVERIFY(form_->isBusy());
        if (operation == QLatin1String("search")) {
            QVERIFY(child<QLabel>("loadingLabel")->isVisible());
            QCOMPARE(child<QLabel>("loadingLabel")->text(), QStringLiteral("查询中…"));
            QCOMPARE(label(), QStringLiteral("共计算中…"));
            // The three rows from open() are gone as soon as the new search is asked, not when it
            // answers.
            QCOMPARE(model()->rowCount(), 0);
        }

        lock.release();
        QVERIFY(settled());
        QVERIFY(!child<QLabel>("loadingLabel")->isVisible());
        if (operation == QLatin1String("search")) {
            QCOMPARE(numbers(), (QStringList {"00000002", "00000001", "00000003"}));
            QCOMPARE(label(), QStringLiteral("总共 3 条"));
        } else if (operation == QLatin1String("correction")) {
            QCOMPARE(dialogs_->messageTexts(), QStringList {"保存成功"});
            QCOMPARE(StoredReimburser(company_->context(), "00000001"), QStringLiteral("赵六"));
            // The grid has to show the new name as well as the table, without another search.
            QCOMPARE(model()->value(1, SearchReimburser).toString(), QStringLiteral("赵六"));
        } else {
            QCOMPARE(numbers(), (QStringList {"00000002", "00000003"}));
            QCOMPARE(StoredReimburser(company_->context(), "00000001"), QStringLiteral("<no row>"));
        }
    }

    // Searches asked one after the other while the first waits: only the last
    // one's rows and total ever show, whether the first was still queued
    // (behind a correction) or running when the next came.
    void supersededSearchNeverShows_data()
    {
        // SQLite has only the queued case: a search there is not held by the lock, so it cannot be
        // kept running.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("behindACorrection");
        QTest::newRow("sqlite: queued") << "sqlite" << true;
        QTest::newRow("postgresql: queued") << "postgresql" << true;
        QTest::newRow("postgresql: running") << "postgresql" << false;
    }
    void supersededSearchNeverShows()
    {
        QFETCH(QString, engine);
        QFETCH(bool, behindACorrection);
        open(engine);
        // The final rows would not betray a row that showed briefly and was removed, so each
        // insertion is recorded. Connected after open(), whose own three rows therefore do not
        // count.
        QStringList everShown;
        connect(model(), &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex&, int first, int last) {
            for (int row = first; row <= last; ++row)
                everShown << model()->value(row, SearchInvoiceNumber).toString();
        });
        TableLock lock(company_->context());
        if (behindACorrection) {
            // The correction waits on the lock and the searches queue up behind it. It changes
            // 00000002, which the last search does not list, so the expected rows are the same
            // with and without it.
            dialogs_->inputAnswers.enqueue(QStringLiteral("赵六"));
            clickCell(0, SearchReimburser);
        }
        child<QCheckBox>("codeFilterCheck")->setChecked(true);
        child<QLineEdit>("invoiceCodeEdit")->setText(QStringLiteral("044031900111"));
        click("searchButton");
        // Lets the event loop turn so that the first search is under way, or in the queue, before
        // the second one replaces it.
        QTest::qWait(100);
        child<QLineEdit>("invoiceCodeEdit")->setText(QStringLiteral("044031900222"));
        click("searchButton");
        QCOMPARE(label(), QStringLiteral("共计算中…"));

        lock.release();
        QVERIFY(settled());
        QCOMPARE(numbers(), QStringList {"00000003"});
        // The first search matches 00000002 and 00000001; either of them here means its rows
        // reached the grid.
        QCOMPARE(everShown, QStringList {"00000003"});
        QCOMPARE(label(), QStringLiteral("总共 1 条"));
        // Only searches are superseded: the correction asked before them is still carried out and
        // reported.
        QCOMPARE(dialogs_->messageTexts(), behindACorrection ? QStringList {"保存成功"} : QStringList {});
    }

    // The first rows do not wait for the count of a search that reads the
    // whole table: the total still says it is being counted when they show.
    void firstRowsShowBeforeTheCount_data() { engineRows(); }
    void firstRowsShowBeforeTheCount()
    {
        QFETCH(QString, engine);
        company_.emplace(engine);
        // The table is filled before the window opens; open() is not used, as it stores the three
        // small rows instead.
        FillMany(company_->context(), 300'000);
        openWindow();
        QString totalAtFirstRows;
        // Reads the label inside the signal, at the moment the batch shows; the check for empty
        // keeps later batches from overwriting it.
        connect(model(), &RecordsModel::batchShown, this, [&] {
            if (totalAtFirstRows.isEmpty())
                totalAtFirstRows = label();
        });
        // Of the four names only 张三 contains 张: a quarter of 300,000 rows, hence the total of
        // 75,000 below.
        child<QCheckBox>("reimburserFilterCheck")->setChecked(true);
        child<QLineEdit>("reimburserEdit")->setText(QStringLiteral("张"));
        click("searchButton");
        QTRY_VERIFY(!totalAtFirstRows.isEmpty());
        QCOMPARE(totalAtFirstRows, QStringLiteral("共计算中…"));
        QCOMPARE(model()->rowCount(), RecordsModel::BatchSize);
        QVERIFY(settled());
        QCOMPARE(label(), QStringLiteral("总共 75000 条"));
    }

    // 取消 during the export: no file, and a file that was there before is
    // left as it was.
    void cancelledExportLeavesNoFile_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("fileThere");
        QTest::newRow("sqlite, new file") << "sqlite" << false;
        QTest::newRow("sqlite, file replaced") << "sqlite" << true;
        QTest::newRow("postgresql, new file") << "postgresql" << false;
        QTest::newRow("postgresql, file replaced") << "postgresql" << true;
    }
    void cancelledExportLeavesNoFile()
    {
        QFETCH(QString, engine);
        QFETCH(bool, fileThere);
        company_.emplace(engine);
        // Enough rows for the export to be still running when the timer below finds its dialog.
        FillMany(company_->context(), 100'000);
        openWindow();
        click("searchButton");
        QVERIFY(settled());
        const QString path = company_->folder().filePath(QStringLiteral("out.txt"));
        if (fileThere) {
            // The file is closed at the end of this block, so its content is on disk before the
            // export starts.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        dialogs_->fileAnswers.enqueue(path);
        dialogs_->filterAnswers.enqueue(QStringLiteral("文本文件(*.txt)"));
        // Replacing a file takes one answer more, and the Yes has to be queued ahead of the Ok.
        if (fileThere)
            dialogs_->buttonAnswers.enqueue(QMessageBox::Yes);
        dialogs_->buttonAnswers.enqueue(QMessageBox::Ok);
        bool cancelled = false;
        QTimer watch;
        // The click on the export button comes back only when the export is over, so 取消 has to be
        // pressed from a timer that fires meanwhile. Early ticks find no dialog yet; after the
        // press, the flag stops a second one.
        connect(&watch, &QTimer::timeout, this, [&] {
            auto* progress = form_->findChild<QDialog*>(QStringLiteral("exportProgress"));
            if (!progress || cancelled)
                return;
            QVERIFY(progress->isVisible());
            auto* cancel = progress->findChild<QPushButton*>();
            QCOMPARE(cancel->text(), QStringLiteral("取消"));
            QTest::mouseClick(cancel, Qt::LeftButton);
            QVERIFY(progress->isVisible());  // until the export has stopped
            QCOMPARE(progress->findChild<QLabel*>()->text(), QStringLiteral("正在取消…"));
            cancelled = true;
        });
        watch.start(5);
        click("exportButton");
        // Fails if no tick ever found the dialog, since nothing was cancelled then.
        QVERIFY(cancelled);
        QVERIFY(!form_->findChild<QDialog*>(QStringLiteral("exportProgress")));
        for (const QString& text : dialogs_->messageTexts())
            QVERIFY2(!text.startsWith(QStringLiteral("文件导出成功")), qPrintable(text));
        if (fileThere) {
            QFile kept(path);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("old"));
        }
        // The pattern also catches a partial file left beside the target under a longer name, such
        // as out.txt.tmp.
        QCOMPARE(QDir(company_->folder().path()).entryList({QStringLiteral("out*")}),
            fileThere ? QStringList {"out.txt"} : QStringList {});
    }

private:
    // A QVERIFY that fails in this helper marks the test failed but returns only from the helper,
    // so the caller's next lines still run.
    void open(const QString& engine)
    {
        company_.emplace(engine);
        StoreManyRows(company_->context(), Rows);
        openWindow();
        // Everything today and before, newest first.
        child<QCheckBox>("reimbursedFilterCheck")->setChecked(true);
        // From yesterday on, so that 00000003 is included.
        child<QDateEdit>("reimbursedFromEdit")->setDate(QDate::currentDate().addDays(-1));
        click("searchButton");
        QVERIFY(settled());
        QCOMPARE(numbers(), (QStringList {"00000002", "00000001", "00000003"}));
    }
    void openWindow()
    {
        // The fake dialogs are in place before the window exists, so anything it asks while
        // opening meets them.
        dialogs_.emplace();
        form_ = std::make_unique<RecordsWindow>(company_->context());
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        QVERIFY(settled());
    }
    // Turns the event loop until the window is idle, and gives false after 30 seconds. An idle
    // window returns true at once, so call it after the action that makes it busy.
    bool settled() const
    {
        return QTest::qWaitFor([this] { return !form_->isBusy(); }, 30'000);
    }
    // A wrong name ends the whole run through qFatal, so callers can use the result without a null
    // check.
    template <typename T>
    T* child(const QString& name) const
    {
        T* widget = form_->findChild<T*>(name);
        if (!widget)
            qFatal("no child %s", qPrintable(name));
        return widget;
    }
    QTableView* grid() const { return child<QTableView>("recordsGrid"); }
    RecordsModel* model() const { return qobject_cast<RecordsModel*>(grid()->model()); }
    QString label() const { return child<QLabel>("totalLabel")->text(); }
    // A click returns at once, whether the store has answered or not.
    void click(const char* button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
    // visualRect gives viewport coordinates, hence the click goes to the viewport and not the
    // table view. The cell must be scrolled into view.
    void clickCell(int row, int column)
    {
        const QRect cell = grid()->visualRect(model()->index(row, column));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Covers only the rows the model holds so far, in grid order, not every match of the search.
    QStringList numbers() const
    {
        QStringList list;
        for (int row = 0; row < model()->rowCount(); ++row)
            list << model()->value(row, SearchInvoiceNumber).toString();
        return list;
    }

    // Declared in this order so that destruction, which runs backwards, also takes the window
    // first and the company last.
    std::optional<Company> company_;
    std::optional<FakeDialogs> dialogs_;
    std::unique_ptr<RecordsWindow> form_;
};

QTEST_MAIN(RecordsWorkerTest)
#include "tst_records_worker.moc"
