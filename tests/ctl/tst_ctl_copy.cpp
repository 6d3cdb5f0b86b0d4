// fphxctl backup, restore and migrate run as an administrator runs them: the
// staged program on a program folder of either engine, while another process
// records invoices; and their failures with exit code 1 (2 for usage).
#include "base/Settings.h"
#include "store/Reimbursements.h"
#include "store/StoreSession.h"
#include "tests/store/EngineCompany.h"
#include "tests/support/BenchTable.h"
#include "tests/support/EngineShell.h"
#include "tests/support/StoredRowTexts.h"
#include "tests/support/TestFiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

struct Run {
    // Stays -1 unless the program ended by itself, a value no test expects, so a crash or a
    // timeout cannot pass for one of the exit codes 0, 1 or 2.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the staged program to its end and returns its exit code and both output streams, decoded as
// UTF-8. FPHX_STAGE_DIR must name the folder that holds fphxctl.
Run fphxctl(const QString& programFolder, const QStringList& arguments)
{
    QProcess process;
    process.start(qEnvironmentVariable("FPHX_STAGE_DIR") + QStringLiteral("/fphxctl"),
        QStringList {QStringLiteral("--program-folder"), programFolder} + arguments);
    // False after two minutes, and also when the program could not be started; both give the -1
    // result with a text of our own in err. The second wait collects the killed process before
    // QProcess is destroyed.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {-1, {}, QStringLiteral("fphxctl did not end")};
    }
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is turned into
    // -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// Puts the server into the database section of config.ini, where the separate fphxctl process
// finds it; the context held by the test is invisible to that process.
void writeServerSettings(const IniFile& config, const StoreSettings& server)
{
    config.write(Settings::DatabaseSection, Settings::DatabaseTypeKey, Settings::DatabaseTypePostgresql);
    config.write(Settings::DatabaseSection, Settings::DatabaseHostKey, server.host);
    config.write(Settings::DatabaseSection, Settings::DatabasePortKey, QString::number(server.port));
    config.write(Settings::DatabaseSection, Settings::DatabaseNameKey, server.databaseName);
    config.write(Settings::DatabaseSection, Settings::DatabaseUserKey, server.user);
}

// A company on the engine named whose program folder's config.ini says so.
class ControlCompany {
public:
    // The name joins a fixed prefix, the process id padded to seven digits and a running number,
    // so that companies of test processes running side by side stay apart: process 4321 makes
    // 913301000004321C2 as its second company.
    explicit ControlCompany(const QString& engine)
        : folder_(
              QStringLiteral("91330100%1C%2").arg(QCoreApplication::applicationPid(), 7, 10, QChar(u'0')).arg(++made_),
              true, false)
    {
        context_ = folder_.context();
        // The server has to be chosen before provisioning, because ProvisionCompanyFolder works on
        // the context as it stands. For SQLite the fixture's own context is used unchanged.
        if (engine == QLatin1String("postgresql"))
            useServer(testServer());
        if (!ProvisionCompanyFolder(context_))
            throw StoreError(QStringLiteral("provisioning failed"));
    }
    // Changes the context and config.ini together, so the helpers in this process and the fphxctl
    // process address the same store. It provisions nothing: a company switched after construction
    // reaches the server without its store having been set up there by this class.
    void useServer(const StoreSettings& server)
    {
        context_.store = server;
        writeServerSettings(folder_.config(), server);
    }
    const ProgramContext& context() const { return context_; }
    QString path() const { return folder_.path(); }
    Run run(const QStringList& arguments) const { return fphxctl(folder_.path(), arguments); }

private:
    // Shared by all companies of the process and raised before use, so the first one gets 1.
    static inline int made_ = 0;
    ProgramFolderFixture folder_;
    ProgramContext context_;
};

// The rows as a list of texts, comparable between engines; the list must be sorted for the
// std::includes calls below.
QStringList rowsOf(const ProgramContext& context)
{
    return StoredRowTexts(context);
}

QStringList rowsOfFile(const QString& path)
{
    return StoredRowTextsOfFile(path);
}

// Some rows with NULL beside empty text and text that needs escaping.
void addEdgeRows(const ProgramContext& context)
{
    const EngineShell connection(context);
    const QString insert = QStringLiteral(
        "INSERT INTO 发票报销 (发票代码, 发票号码, 开票金额, 开票日期, 报销时间, 报销人, 报销方式, 校验码) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    // An empty invoice code and check code beside a NULL date and person, with a 20-digit number.
    // A copy that merges NULL with empty text, on either engine, changes this row.
    connection.run(insert,
        {QStringLiteral(""), QStringLiteral("24442000000012345678"), QStringLiteral("0.01"), QVariant(),
            QStringLiteral("2026-01-01 00:00:00"), QVariant(), 2, QStringLiteral("")});
    // The other way round: a NULL amount and check code beside an empty date. The person's name
    // holds a tab, a backslash with N and a line break, which in PostgreSQL's COPY text format
    // mean next column, NULL and next row unless they are escaped.
    connection.run(insert,
        {QStringLiteral("1100192130"), QStringLiteral("00000011"), QVariant(), QStringLiteral(""),
            QStringLiteral("2026-01-02 08:00:00"), QStringLiteral("a\tb\\N\n"), 1, QVariant()});
}

// The count as a store session reports it, which is text; the tests compare it with strings such
// as "2502". Checking it beside rowsOf shows that a restored or migrated store also reports the
// right number.
QString count(const ProgramContext& context)
{
    return StoreSession(context).count();
}

void engines()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

}  // namespace

class TestCtlCopy : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failure in initTestCase keeps QTest from running the other tests, so a missing server
        // is told once with its cause and not as a row of connection errors.
        QVERIFY2(!qEnvironmentVariableIsEmpty("FPHX_TEST_PGHOST"),
            "the test run starts the server (scripts/test-postgresql)");
    }

    void backupWhileAnotherProcessRecordsRestoresTheSameRows_data() { engines(); }
    void backupWhileAnotherProcessRecordsRestoresTheSameRows()
    {
        QFETCH(QString, engine);
        ControlCompany source(engine);
        BenchTable::Fill(source.context(), 12000);
        addEdgeRows(source.context());
        // Taken before the desk starts: these 12,002 rows are the least that the backup must hold.
        const QStringList before = rowsOf(source.context());

        // A desk of the company recording 3,000 invoices meanwhile.
        QProcess desk;
        // The helper program is found relative to this test's own folder. It gets "-" in place of
        // a host when the company is on SQLite.
        desk.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../store/race_desk"),
            {source.path(), source.context().taxNumber,
                engine == QLatin1String("sqlite") ? QStringLiteral("-") : source.context().store.host,
                QStringLiteral("1"), QStringLiteral("3000")});
        // The desk's first output shows that it is up. Starting the backup earlier could let it
        // finish before any recording began, and nothing would be tested.
        QVERIFY(desk.waitForReadyRead(30000));

        QTemporaryDir dir;
        const QString backup = dir.filePath(QStringLiteral("备份 1.db"));
        const Run backedUp = source.run({QStringLiteral("backup"), backup});
        // The desk must have ended before the rows are read again below, or the later list would
        // not be final.
        QVERIFY(desk.waitForFinished(60000));
        QCOMPARE(desk.exitCode(), 0);
        QCOMPARE(backedUp.exitCode, 0);
        QVERIFY2(backedUp.out.startsWith(QStringLiteral("备份完成：")), qPrintable(backedUp.out));
        // Progress goes to standard error and the result line to standard output, so each is
        // looked for in its own stream.
        QVERIFY2(backedUp.err.contains(QStringLiteral("备份：100%")), qPrintable(backedUp.err));

        const QStringList saved = rowsOfFile(backup);
        const QStringList after = rowsOf(source.context());
        // How many of the desk's rows got into the backup depends on timing, so it is bounded from
        // both sides: every saved row is in the final table, and every earlier row is saved. A
        // backup of, say, 12,500 rows passes; one that lost an old row or altered one fails.
        // std::includes needs both lists in sorted order.
        QVERIFY(std::includes(after.cbegin(), after.cend(), saved.cbegin(), saved.cend()));
        QVERIFY(std::includes(saved.cbegin(), saved.cend(), before.cbegin(), before.cend()));

        // A new company has no records, so this restore needs no --force. Its rows must equal the
        // backup's exactly, with the count agreeing.
        ControlCompany target(engine);
        const Run restored = target.run({QStringLiteral("restore"), backup});
        QCOMPARE(restored.exitCode, 0);
        QVERIFY2(
            restored.out.contains(QStringLiteral("恢复完成：%1 条记录").arg(saved.size())), qPrintable(restored.out));
        QCOMPARE(rowsOf(target.context()), saved);
        QCOMPARE(count(target.context()), QString::number(saved.size()));
    }

    void restoreOverRowsNeedsForce_data() { engines(); }
    void restoreOverRowsNeedsForce()
    {
        QFETCH(QString, engine);
        // The backup comes from SQLite in both test rows, so the postgresql one also covers a
        // restore onto the other engine.
        ControlCompany source(QStringLiteral("sqlite"));
        addEdgeRows(source.context());
        QTemporaryDir dir;
        const QString backup = dir.filePath(QStringLiteral("backup.db"));
        QCOMPARE(source.run({QStringLiteral("backup"), backup}).exitCode, 0);

        ControlCompany target(engine);
        // Three rows of its own give the 3 in the refusal below and something that a wrong restore
        // would lose.
        BenchTable::Fill(target.context(), 3);
        const QStringList own = rowsOf(target.context());
        const Run refused = target.run({QStringLiteral("restore"), backup});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(
            refused.err.startsWith(QStringLiteral("恢复失败：数据库中已有 3 条报销记录")), qPrintable(refused.err));
        QVERIFY2(refused.err.contains(QStringLiteral("--force")), qPrintable(refused.err));
        // The refusal has to come before anything is written: the target's rows are the same as
        // before.
        QCOMPARE(rowsOf(target.context()), own);

        const Run forced = target.run({QStringLiteral("restore"), backup, QStringLiteral("--force")});
        QCOMPARE(forced.exitCode, 0);
        // With --force the backup replaces the rows and is not added to them: 2 remain, not 3 + 2
        // = 5.
        QCOMPARE(rowsOf(target.context()), rowsOf(source.context()));
        QCOMPARE(count(target.context()), QStringLiteral("2"));
    }

    // The company's own fpbx.db moved onto the server that config.ini now
    // names; the second run adds nothing, and neither does the move of a
    // backup of the same rows.
    void migrateTwiceAddsNothingTheSecondTime()
    {
        ControlCompany company(QStringLiteral("sqlite"));
        BenchTable::Fill(company.context(), 2500);
        addEdgeRows(company.context());
        const QStringList sqliteRows = rowsOf(company.context());
        QTemporaryDir dir;
        const QString backup = dir.filePath(QStringLiteral("backup.db"));
        // This backup must be made while config.ini still names SQLite; after useServer the same
        // command would read the server.
        QCOMPARE(company.run({QStringLiteral("backup"), backup}).exitCode, 0);
        company.useServer(testServer());

        const Run first = company.run({QStringLiteral("migrate"), QStringLiteral("--to-server")});
        QCOMPARE(first.exitCode, 0);
        // 2,500 filled rows and the 2 edge rows make 2,502, all of them new to the server.
        QVERIFY2(
            first.out.contains(QStringLiteral("2502 条记录，新增 2502 条，服务器上已有 0 条；服务器现有 2502 条记录")),
            qPrintable(first.out));
        // The context now points to the server, so this compares the server's rows with the texts
        // read from SQLite before the move.
        QCOMPARE(rowsOf(company.context()), sqliteRows);
        QCOMPARE(count(company.context()), QStringLiteral("2502"));

        // Once from the company's own file and once from the backup. Both hold rows the server
        // already has, so each run must find all 2,502 there and add none.
        for (const QStringList& again : {QStringList {QStringLiteral("migrate"), QStringLiteral("--to-server")},
                 QStringList {
                     QStringLiteral("migrate"), QStringLiteral("--to-server"), QStringLiteral("--from"), backup}}) {
            const Run second = company.run(again);
            QCOMPARE(second.exitCode, 0);
            QVERIFY2(second.out.contains(QStringLiteral("新增 0 条，服务器上已有 2502 条；服务器现有 2502 条记录")),
                qPrintable(second.out));
        }
        QCOMPARE(rowsOf(company.context()), sqliteRows);
    }

    void failuresSayWhyWithTheirExitCode_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // An argument starting with @ stands for a file in the test's temporary folder, whose path
        // is not known until the test runs; the test function puts in the real path.
        const QString existing = QStringLiteral("@existing");
        const QString text = QStringLiteral("@text");
        for (const char* engine : {"sqlite", "postgresql"}) {
            const QString e = QString::fromLatin1(engine);
            QTest::addRow("%s backup over a file", engine)
                << e << QStringList {QStringLiteral("backup"), existing} << 1 << QStringLiteral("备份失败：备份文件");
            QTest::addRow("%s restore of a missing file", engine)
                << e << QStringList {QStringLiteral("restore"), QStringLiteral("@missing")} << 1
                << QStringLiteral("恢复失败：文件");
            QTest::addRow("%s restore of no database", engine) << e << QStringList {QStringLiteral("restore"), text}
                                                               << 1 << QStringLiteral("不是可读的 SQLite 数据库");
            // Usage errors end with 2 where a failed operation ends with 1. No message is given
            // for these rows, so the exit code is what they check.
            QTest::addRow("%s backup without a file", engine)
                << e << QStringList {QStringLiteral("backup")} << 2 << QString();
            QTest::addRow("%s migrate without a direction", engine)
                << e << QStringList {QStringLiteral("migrate")} << 2 << QString();
        }
        QTest::newRow("migrate from sqlite settings")
            << QStringLiteral("sqlite") << QStringList {QStringLiteral("migrate"), QStringLiteral("--to-server")} << 1
            << QStringLiteral("迁移失败：config.ini 的 [数据库] Type 不是 postgresql");
        QTest::newRow("migrate of a missing store")
            << QStringLiteral("postgresql")
            << QStringList {QStringLiteral("migrate"), QStringLiteral("--to-server"), QStringLiteral("--from"),
                   QStringLiteral("@missing")}
            << 1 << QStringLiteral("迁移失败：文件");
        // "down" is no engine: the test function makes a SQLite company and then points it to a
        // server that does not answer.
        QTest::newRow("backup from a server that is down")
            << QStringLiteral("down") << QStringList {QStringLiteral("backup"), QStringLiteral("@new")} << 1
            << QStringLiteral("备份失败：无法连接数据库服务器");
        QTest::newRow("migrate to a server that is down")
            << QStringLiteral("down") << QStringList {QStringLiteral("migrate"), QStringLiteral("--to-server")} << 1
            << QStringLiteral("迁移失败：无法连接数据库服务器");
    }
    void failuresSayWhyWithTheirExitCode()
    {
        QFETCH(QString, engine);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // Provisioning would fail on a server that is down, so that company is made on SQLite and
        // switched afterwards.
        ControlCompany company(engine == QLatin1String("down") ? QStringLiteral("sqlite") : engine);
        addEdgeRows(company.context());
        QTemporaryDir noServer;
        if (engine == QLatin1String("down")) {
            StoreSettings down = testServer();
            // A host that begins with a slash is taken by PostgreSQL's client library as the
            // folder of a Unix socket. This folder is empty, so the connection fails at once, with
            // no network timeout to wait for.
            down.host = noServer.path();
            company.useServer(down);
        }
        QTemporaryDir dir;
        // Both files are written for every row, so the check of "existing" at the end applies
        // whichever command ran.
        WriteTestFile(dir.filePath(QStringLiteral("existing")), "an earlier backup");
        WriteTestFile(dir.filePath(QStringLiteral("text")), "发票代码,发票号码\n");
        for (QString& argument : arguments) {
            // mid(1) drops the @, so "@new" becomes the path of "new" in the temporary folder.
            if (argument.startsWith(u'@'))
                argument = dir.filePath(argument.mid(1));
        }
        const Run run = company.run(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Whatever failed, a file that was there keeps its bytes, and a backup that could not be
        // made leaves no file behind.
        QCOMPARE(ReadTestFile(dir.filePath(QStringLiteral("existing"))), QByteArray("an earlier backup"));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("new"))));
        // After a failure the store still has its two edge rows. With the server down the context
        // points to that server, so there is no count to read.
        if (engine != QLatin1String("down"))
            QCOMPARE(count(company.context()), QStringLiteral("2"));
    }
};

QTEST_GUILESS_MAIN(TestCtlCopy)
#include "tst_ctl_copy.moc"
