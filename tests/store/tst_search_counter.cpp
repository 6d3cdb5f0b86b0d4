// The count of a search, stopped from another thread when a newer search
// comes, on both engines (the server started by the test run, its socket
// folder in FPHX_TEST_PGHOST).
#include "base/WorkerThread.h"
#include "store/Reimbursements.h"
#include "store/SearchCounter.h"
#include "store/internal/DatabaseConnection.h"
#include "tests/store/AppendRow.h"
#include "tests/store/EngineCompany.h"

#include <QTest>

#include <atomic>
#include <memory>
#include <optional>

namespace {

// A count run on a thread of its own, as the records window runs it.
struct CountOnThread {
    explicit CountOnThread(const ProgramContext& context)
        : counter(std::make_shared<SearchCounter>(context)), thread(new QObject, QStringLiteral("count"))
    {
    }
    ~CountOnThread()
    {
        // The counter's connection closes on the thread that opened it.
        thread.post([counter = std::move(counter)]() mutable { counter.reset(); });
        thread.letGoAfterPosted();
    }
    void start(const ReimbursementFilter& filter, quint64 ticket)
    {
        done = false;
        thread.post([this, filter, ticket] {
            try {
                rows = counter->count(filter, ticket);
                failure.reset();
            } catch (const StoreError& error) {
                failure = error.message();
            }
            done = true;
        });
    }

    std::shared_ptr<SearchCounter> counter;
    WorkerThread thread;
    std::atomic<bool> done {false};
    qint64 rows = -1;
    std::optional<QString> failure;
};

ReimbursementFilter byReimburser(const QString& name)
{
    ReimbursementFilter filter;
    filter.reimburser = name;
    return filter;
}

}  // namespace

class SearchCounterTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("FPHX_TEST_PGHOST"),
            "FPHX_TEST_PGHOST names no server: run through ctest, which starts one");
    }

    // A stop asked while no count runs leaves nothing behind for the next
    // count, whatever its ticket.
    void idleStopLeavesTheNextCountAlone_data() { engineRows(); }
    void idleStopLeavesTheNextCountAlone()
    {
        QFETCH(QString, engine);
        const Company company(engine);
        storeRows(company.context());
        CountOnThread count(company.context());
        for (quint64 ticket : {1, 2, 3}) {
            count.counter->interrupt()->stopOlderThan(ticket + 5);
            count.start(byReimburser(QStringLiteral("张")), ticket);
            QTRY_VERIFY(count.done);
            QVERIFY2(!count.failure, qPrintable(count.failure.value_or(QString())));
            QCOMPARE(count.rows, 2);
        }
    }

    // On the server a count waiting on another desk's lock is stopped by a
    // newer ticket at once, not by its own; the counter counts again after.
    void waitingCountIsStoppedByANewerTicket()
    {
        const Company company(QStringLiteral("postgresql"));
        storeRows(company.context());
        CountOnThread count(company.context());
        count.start(byReimburser(QStringLiteral("张")), 1);
        QTRY_VERIFY(count.done);
        std::optional<DatabaseConnection> lock(std::in_place, company.context());
        lock->execute(QStringLiteral("BEGIN"));
        lock->execute(QStringLiteral("LOCK TABLE 发票报销 IN ACCESS EXCLUSIVE MODE"));

        count.start(byReimburser(QStringLiteral("张")), 2);
        QTest::qWait(200);
        QVERIFY(!count.done);
        count.counter->interrupt()->stopOlderThan(2);
        QTest::qWait(200);
        QVERIFY(!count.done);
        count.counter->interrupt()->stopOlderThan(3);
        QTRY_VERIFY(count.done);
        QVERIFY(count.failure.has_value());

        lock.reset();
        count.start(byReimburser(QStringLiteral("李")), 3);
        QTRY_VERIFY(count.done);
        QVERIFY2(!count.failure, qPrintable(count.failure.value_or(QString())));
        QCOMPARE(count.rows, 1);
    }

private:
    static void storeRows(const ProgramContext& context)
    {
        const QStringList names {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("张五")};
        for (int i = 0; i < names.size(); ++i)
            AppendRow(context,
                {QStringLiteral("0000000%1").arg(i), QStringLiteral("044031900111"),
                    QStringLiteral("2026-03-01 08:00:0%1").arg(i), QStringLiteral("0"), QString(),
                    QStringLiteral("20260301"), QStringLiteral("1.00"), names[i]});
    }
};

QTEST_MAIN(SearchCounterTest)
#include "tst_search_counter.moc"
