// The desk's store session when the server goes away: on the real PostgreSQL
// server the test run starts (socket folder in FPHX_TEST_PGHOST), reached as a
// role of this test's own so that only its connections are cut, and on a
// second server the test starts and stops itself.
#include "base/ProgramContext.h"
#include "store/CompanyFolder.h"
#include "store/InvoiceRecording.h"
#include "store/StoreError.h"
#include "store/StoreSession.h"
#include "store/internal/DatabaseConnection.h"
#include "store/internal/RowStream.h"
#include "tests/store/CutProxy.h"
#include "tests/support/ProgramFolderFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <atomic>
#include <memory>

#include <signal.h>

namespace {

ReimbursementFilter filterByCode(const QString& code)
{
    ReimbursementFilter filter;
    filter.invoiceCode = code;
    return filter;
}

StoreSettings testServer(const QString& user = QStringLiteral("fphx"))
{
    StoreSettings server;
    server.engine = StoreSettings::Engine::Postgresql;
    server.host = qEnvironmentVariable("FPHX_TEST_PGHOST");
    server.databaseName = QStringLiteral("fphx");
    server.user = user;
    return server;
}

// A login role of this test process, which may create a company's schema.
QString testRole()
{
    static const QString role = [] {
        const QString name = QStringLiteral("faults%1").arg(QCoreApplication::applicationPid());
        DatabaseConnection admin(testServer());
        admin.execute(QStringLiteral("CREATE ROLE %1 LOGIN").arg(name));
        admin.execute(QStringLiteral("GRANT CREATE ON DATABASE fphx TO %1").arg(name));
        return name;
    }();
    return role;
}

// Ends every server connection of the role and waits until they are gone.
int cutConnectionsOf(const QString& role)
{
    DatabaseConnection admin(testServer());
    QSqlQuery cut = admin.run(
        QStringLiteral(
            "SELECT count(*) FILTER (WHERE pg_terminate_backend(pid, 5000)) FROM pg_stat_activity WHERE usename = ?"),
        {role});
    return DatabaseConnection::next(cut) ? cut.value(0).toInt() : -1;
}

int connectionsOf(const QString& role)
{
    DatabaseConnection admin(testServer());
    QSqlQuery count = admin.run(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = ?"), {role});
    return DatabaseConnection::next(count) ? count.value(0).toInt() : -1;
}

QString newTaxNumber()
{
    static std::atomic<int> counter {0};
    return QStringLiteral("9133%1F%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

// A new company provisioned on the server named.
class ServerCompany {
public:
    explicit ServerCompany(const StoreSettings& server) : folder_(newTaxNumber(), false, false)
    {
        context_ = folder_.context();
        context_.store = server;
        if (!ProvisionCompanyFolder(context_))
            throw StoreError(QStringLiteral("provisioning failed: ") + folder_.logLines().join(u'\n'));
    }
    const ProgramContext& context() const { return context_; }
    int rows() const
    {
        DatabaseConnection connection(context_);
        QSqlQuery rows = connection.run(QStringLiteral("SELECT count(*) FROM 发票报销"));
        return DatabaseConnection::next(rows) ? rows.value(0).toInt() : -1;
    }

private:
    ProgramFolderFixture folder_;
    ProgramContext context_;
};

ReimbursementValues row(const QString& number, const QString& reimburser = QStringLiteral("张三"))
{
    return {number, QStringLiteral("044001900111"), ReimbursementTimeNow(), QStringLiteral("0"), QString(),
        QStringLiteral("20190409"), QStringLiteral("88.50"), reimburser};
}

// The company reached through the relay.
ProgramContext viaProxy(ProgramContext context, const CutProxy& proxy)
{
    context.store.host = QStringLiteral("127.0.0.1");
    context.store.port = proxy.port();
    context.store.sslMode = QStringLiteral("disable");
    return context;
}

InvoiceFields invoice(const QString& number)
{
    return {QStringLiteral("044001900111"), number, QStringLiteral("88.50"), QStringLiteral("20190409"), QString()};
}

// scripts/test-postgresql with the action on the folder; true when it succeeded.
bool testServerScript(const QString& action, const QString& folder)
{
    QProcess script;
    script.start(
        qEnvironmentVariable("FPHX_SOURCE_DIR") + QStringLiteral("/scripts/test-postgresql"), {action, folder});
    return script.waitForFinished(120000) && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

// The processes of the cluster in the folder: its postmaster and every child of it.
QList<pid_t> clusterProcesses(const QString& folder)
{
    QFile pidFile(folder + QStringLiteral("/data/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return {};
    const pid_t postmaster = pid_t(pidFile.readLine().trimmed().toInt());
    QList<pid_t> processes {postmaster};
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (entry.toInt() <= 0 || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // pid (name) state ppid ...: the name may hold spaces, so fields count from the last ')'.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == postmaster)
            processes.append(pid_t(entry.toInt()));
    }
    return processes;
}

// A throw-away server in a folder of its own, started for one test.
class OwnServer {
public:
    OwnServer()
        : folder_(QStringLiteral("/tmp/fphx-pg-faults-%1-%2").arg(QCoreApplication::applicationPid()).arg(++count_))
    {
        // Directly under /tmp, as the script's server runs as an unprivileged user when the test is root.
        started_ = testServerScript(QStringLiteral("start"), folder_);
    }
    ~OwnServer() { stop(); }
    bool started() const { return started_; }
    StoreSettings settings() const
    {
        StoreSettings server = testServer();
        server.host = folder_;
        return server;
    }
    bool stop()
    {
        signalAll(SIGCONT);
        const bool stopped = !started_ || testServerScript(QStringLiteral("stop"), folder_);
        started_ = false;
        return stopped;
    }
    // Stops or resumes every process of the server, as a host that went silent.
    void signalAll(int signal) const
    {
        if (!started_)
            return;
        for (const pid_t process : clusterProcesses(folder_))
            ::kill(process, signal);
    }

private:
    static inline int count_ = 0;
    QString folder_;
    bool started_ = false;
};

}  // namespace

class TestStoreFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("FPHX_TEST_PGHOST"),
            "the test run starts the server (scripts/test-postgresql)");
    }

    // The server ended the session's connection (a restart, an administrator):
    // each operation after it opens one new connection and goes on.
    void aConnectionTheServerEndedIsOpenedAgain()
    {
        const QString role = testRole();
        ServerCompany company(testServer(role));
        StoreSession store(company.context());
        QVERIFY(store.record(row(QStringLiteral("00000001"))));
        QCOMPARE(connectionsOf(role), 1);

        QCOMPARE(cutConnectionsOf(role), 1);
        QVERIFY(store.record(row(QStringLiteral("00000002"))));
        QCOMPARE(cutConnectionsOf(role), 1);
        QVERIFY(!store.record(row(QStringLiteral("00000001"), QStringLiteral("李四"))));
        QCOMPARE(cutConnectionsOf(role), 1);
        QCOMPARE(
            store.find(QStringLiteral("044001900111"), QStringLiteral("00000001"))->reimburser, QStringLiteral("张三"));
        QCOMPARE(cutConnectionsOf(role), 1);
        QCOMPARE(store.count(), QStringLiteral("2"));
        QCOMPARE(connectionsOf(role), 1);
        QCOMPARE(company.rows(), 2);
    }

    // An error whose SQLSTATE ends the session (the server sends it just
    // before it closes the connection, which libpq may not have seen yet)
    // counts as a lost connection wherever it arrives; other errors do not.
    void anErrorThatEndsTheSessionLosesTheConnection_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("lost");
        QTest::newRow("terminated by an administrator") << QStringLiteral("57P01") << true;
        QTest::newRow("server shutting down") << QStringLiteral("57P02") << true;
        QTest::newRow("cannot connect now") << QStringLiteral("57P03") << true;
        QTest::newRow("connection failure") << QStringLiteral("08006") << true;
        QTest::newRow("connection does not exist") << QStringLiteral("08003") << true;
        QTest::newRow("unique violation") << QStringLiteral("23505") << false;
        QTest::newRow("statement timed out") << QStringLiteral("57014") << false;
    }
    void anErrorThatEndsTheSessionLosesTheConnection()
    {
        QFETCH(QString, state);
        QFETCH(bool, lost);
        DatabaseConnection connection(testServer());
        const QString raise =
            QStringLiteral("DO $$ BEGIN RAISE EXCEPTION 'raised' USING ERRCODE = '%1'; END $$").arg(state);
        try {
            connection.execute(raise);
            QFAIL("the statement raised no error");
        } catch (const StoreUnreachableError& error) {
            QVERIFY2(lost, qPrintable(error.message()));
            QVERIFY2(error.message().contains(testServer().serverText()), qPrintable(error.message()));
        } catch (const StoreError& error) {
            QVERIFY2(!lost, qPrintable(error.message()));
        }
        QCOMPARE(connection.isLost(), lost);
    }

    // The connection drops while the insert is on its way: the session
    // learns how that insert ended and reports it exactly once.
    void anInsertWhoseAnswerIsLostIsReportedOnce_data()
    {
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<bool>("storedByAnother");
        QTest::addColumn<bool>("recorded");
        // The server ran the insert (it travels with its BEGIN) but never got the commit: nothing
        // stayed, the insert runs again.
        QTest::newRow("insert ran, no commit") << QByteArray("BEGIN") << false << true;
        // The server committed; only its answer was lost: recorded, not inserted twice.
        QTest::newRow("commit made, answer lost") << QByteArray("COMMIT") << false << true;
        // Another desk had stored the invoice: the lost attempt inserted nothing.
        QTest::newRow("stored by another desk") << QByteArray("BEGIN") << true << false;
    }
    void anInsertWhoseAnswerIsLostIsReportedOnce()
    {
        QFETCH(QByteArray, marker);
        QFETCH(bool, storedByAnother);
        QFETCH(bool, recorded);
        CutProxy proxy(qEnvironmentVariable("FPHX_TEST_PGHOST") + QStringLiteral("/.s.PGSQL.5432"));
        ServerCompany company(testServer());
        StoreSession store(viaProxy(company.context(), proxy));
        QVERIFY(store.record(row(QStringLiteral("00000001"))));
        if (storedByAnother)
            QVERIFY(StoreSession(company.context()).record(row(QStringLiteral("00000002"), QStringLiteral("李四"))));

        proxy.cutAfter(marker);
        QCOMPARE(store.record(row(QStringLiteral("00000002"))), recorded);
        QVERIFY(proxy.hasCut());
        QCOMPARE(company.rows(), 2);
        QCOMPARE(store.find(QStringLiteral("044001900111"), QStringLiteral("00000002"))->reimburser,
            storedByAnother ? QStringLiteral("李四") : QStringLiteral("张三"));
    }

    // The commit's answer never comes, on the first attempt or on the one
    // after a lost connection: the session asks the server how its
    // transaction ended before it says anything, and the invoice it stored
    // is reported recorded, once.
    void aCommitWhoseAnswerNeverComesIsAskedAbout_data()
    {
        QTest::addColumn<QByteArrayList>("cuts");
        QTest::addColumn<bool>("held");
        QTest::newRow("commit answer held back") << QByteArrayList {} << true;
        QTest::newRow("connection lost, then the retry's commit cut") << QByteArrayList {"BEGIN", "COMMIT"} << false;
        QTest::newRow("connection lost, then the retry's commit held back") << QByteArrayList {"BEGIN"} << true;
    }
    void aCommitWhoseAnswerNeverComesIsAskedAbout()
    {
        QFETCH(QByteArrayList, cuts);
        QFETCH(bool, held);
        CutProxy proxy(qEnvironmentVariable("FPHX_TEST_PGHOST") + QStringLiteral("/.s.PGSQL.5432"));
        ServerCompany company(testServer());
        StoreSession store(viaProxy(company.context(), proxy));
        QVERIFY(store.record(row(QStringLiteral("00000001"))));

        for (const QByteArray& marker : cuts)
            proxy.cutAfter(marker);
        if (held)
            proxy.holdAfter("COMMIT");
        QVERIFY(store.record(row(QStringLiteral("00000002"))));
        QVERIFY(proxy.hasCut());
        QCOMPARE(company.rows(), 2);
        QCOMPARE(store.count(), QStringLiteral("2"));
    }

    // The server stops answering as the commit goes, and no new connection
    // can ask it: the desk says it cannot tell, never that nothing was
    // stored. Scanned again once the server answers, the invoice it had
    // stored shows as its own recording, with its time.
    void anEndingThatCannotBeLearnedIsSaidAndTheRescanShowsItAsOwn()
    {
        CutProxy proxy(qEnvironmentVariable("FPHX_TEST_PGHOST") + QStringLiteral("/.s.PGSQL.5432"));
        ServerCompany company(testServer());
        const ProgramContext context = viaProxy(company.context(), proxy);
        StoreSession store(context);
        QVERIFY(store.record(row(QStringLiteral("00000001"))));

        proxy.stopAfter("COMMIT");
        const RecordResult unknown =
            RecordInvoice(context, store, invoice(QStringLiteral("00000002")), ScannedMethod, QStringLiteral("张三"));
        QCOMPARE(int(unknown.outcome), int(RecordOutcome::Unconfirmed));
        QVERIFY2(unknown.problem.endsWith(QStringLiteral("无法确定是否已记录，请重新扫描核对")),
            qPrintable(unknown.problem));
        QCOMPARE(company.rows(), 2);

        proxy.setSilent(false);
        const RecordResult rescan =
            RecordInvoice(context, store, invoice(QStringLiteral("00000002")), ScannedMethod, QStringLiteral("张三"));
        QCOMPARE(int(rescan.outcome), int(RecordOutcome::Recorded));
        QCOMPARE(rescan.previous.reimburser, QStringLiteral("张三"));
        QVERIFY(!rescan.previous.reimbursedAt.isEmpty());
        // Asked once: a third scan is a second claim like any other.
        const RecordResult third =
            RecordInvoice(context, store, invoice(QStringLiteral("00000002")), ScannedMethod, QStringLiteral("张三"));
        QCOMPARE(int(third.outcome), int(RecordOutcome::AlreadyRecorded));
        QCOMPARE(company.rows(), 2);
    }

    // A server stopped while the desk runs: the operator is told which
    // server is gone, nothing is recorded as a success, and no wait is long.
    void aStoppedServerIsNamedAndNothingIsRecorded()
    {
        // Directly under /tmp, as the script's server runs as an unprivileged user when the test is root.
        const QString folder = QStringLiteral("/tmp/fphx-pg-faults-%1").arg(QCoreApplication::applicationPid());
        QVERIFY(testServerScript(QStringLiteral("start"), folder));
        StoreSettings server = testServer();
        server.host = folder;
        server.password = QStringLiteral("secret-password");
        std::unique_ptr<ServerCompany> company;
        try {
            company = std::make_unique<ServerCompany>(server);
        } catch (const StoreError& error) {
            testServerScript(QStringLiteral("stop"), folder);
            QFAIL(qPrintable(error.message()));
        }
        StoreSession store(company->context());
        const RecordResult first = RecordInvoice(
            company->context(), store, invoice(QStringLiteral("00000001")), ScannedMethod, QStringLiteral("张三"));
        QVERIFY(testServerScript(QStringLiteral("stop"), folder));
        QCOMPARE(int(first.outcome), int(RecordOutcome::Recorded));

        QElapsedTimer timer;
        timer.start();
        const RecordResult second = RecordInvoice(
            company->context(), store, invoice(QStringLiteral("00000002")), ScannedMethod, QStringLiteral("张三"));
        QCOMPARE(int(second.outcome), int(RecordOutcome::LookupFailed));
        QVERIFY2(second.problem.contains(server.serverText()), qPrintable(second.problem));
        QVERIFY(!second.problem.contains(server.password));
        // And again: each operation tries the server afresh and says the same.
        QVERIFY_THROWS_EXCEPTION(StoreUnreachableError, store.count());
        qInfo("the stopped server was reported after %lld ms", timer.elapsed());
    }

    // The server's processes stop during a scan (as a network path that went
    // silent looks from here): the desk's wait ends by its own limit, the
    // invoice is not reported stored, and once the server goes on the same
    // invoice is recorded, once.
    void aSilentServerEndsTheWaitAndTheDeskRecovers()
    {
        OwnServer server;
        QVERIFY(server.started());
        const ServerCompany company(server.settings());
        StoreSession store(company.context());
        QCOMPARE(int(RecordInvoice(company.context(), store, invoice(QStringLiteral("00000001")), ScannedMethod,
                     QStringLiteral("张三"))
                         .outcome),
            int(RecordOutcome::Recorded));

        server.signalAll(SIGSTOP);
        QElapsedTimer timer;
        timer.start();
        const RecordResult silent = RecordInvoice(
            company.context(), store, invoice(QStringLiteral("00000002")), ScannedMethod, QStringLiteral("张三"));
        const qint64 waited = timer.elapsed();
        server.signalAll(SIGCONT);
        qInfo("the silent server was reported after %lld ms", waited);
        QCOMPARE(int(silent.outcome), int(RecordOutcome::LookupFailed));
        QVERIFY2(silent.problem.contains(server.settings().serverText()), qPrintable(silent.problem));
        QVERIFY2(silent.problem.contains(QStringLiteral("没有应答")), qPrintable(silent.problem));

        QCOMPARE(int(RecordInvoice(company.context(), store, invoice(QStringLiteral("00000002")), ScannedMethod,
                     QStringLiteral("张三"))
                         .outcome),
            int(RecordOutcome::Recorded));
        QCOMPARE(store.count(), QStringLiteral("2"));
        QCOMPARE(company.rows(), 2);
    }
    // A stream of rows whose server stops answering (or goes away) once
    // asked for them: the reader gets the usual error within the answer
    // limit, never a hang or a short end; a stream read whole after it on a
    // new connection has every row.
    void aStreamWhoseServerStopsEndsWithTheError_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("answer held back") << true;
        QTest::newRow("connection cut") << false;
    }
    void aStreamWhoseServerStopsEndsWithTheError()
    {
        QFETCH(bool, held);
        CutProxy proxy(qEnvironmentVariable("FPHX_TEST_PGHOST") + QStringLiteral("/.s.PGSQL.5432"));
        ServerCompany company(testServer());
        const int stored = 30000;
        DatabaseConnection(company.context())
            .run(QStringLiteral(
                     "INSERT INTO 发票报销 (发票代码, 发票号码, 开票金额, 开票日期, 报销时间, 报销人, 报销方式) "
                     "SELECT '044001900111', lpad(i::text, 8, '0'), 88.50, '20190409', "
                     "'2019-04-09 10:00:00', '张三', 0 FROM generate_series(1, ?) AS i"),
                {stored});
        const DatabaseConnection connection(viaProxy(company.context(), proxy), ShortStatementLimits);
        if (held)
            proxy.holdAfter("COPY");
        else
            proxy.cutAfter("COPY");
        QElapsedTimer timer;
        timer.start();
        try {
            RowStream rows(connection, ReimbursementSearchRows(filterByCode(QStringLiteral("044001900111"))));
            while (rows.next()) { }
            QFAIL("the stream ended without an error");
        } catch (const StoreUnreachableError& error) {
            const QString server = QStringLiteral("127.0.0.1:%1").arg(proxy.port());
            QVERIFY2(error.message().contains(server), qPrintable(error.message()));
            QCOMPARE(error.message().contains(QStringLiteral("没有应答")), held);
        }
        QVERIFY(proxy.hasCut());
        QVERIFY(timer.elapsed() < ShortStatementLimits.answer.count() + 5000);
        QVERIFY(connection.isLost());

        const DatabaseConnection again(company.context());
        RowStream rows(again, ReimbursementSearchRows(filterByCode(QStringLiteral("044001900111"))));
        int read = 0;
        while (rows.next())
            read += rows.text(SearchReimburser) == QByteArrayView("张三") ? 1 : 0;
        QCOMPARE(read, stored);
    }
};

QTEST_GUILESS_MAIN(TestStoreFaults)
#include "tst_store_faults.moc"
