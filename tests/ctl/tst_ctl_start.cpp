// What fphxctl finds before any command runs, through the staged program: the
// program folder's config.ini read as the desk reads it, a company folder of
// an older installation refused, and a server where nothing listens named at
// once with exit code 1, for every command.
#include "tests/ctl/ControlCompany.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A port on loopback where nothing listens.
int closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

}  // namespace

class TestControlStart : public QObject {
    Q_OBJECT

private slots:
    void unusableConfiguration_data()
    {
        QTest::addColumn<QString>("taxNumber");
        QTest::addColumn<QString>("databaseType");
        QTest::addColumn<QString>("message");
        QTest::newRow("no config.ini") << QString() << QString() << QStringLiteral("找不到配置文件");
        QTest::newRow("short tax number")
            << QStringLiteral("9133010000") << QString() << QStringLiteral("读取失败，税号为空或税号不符合规则");
        QTest::newRow("tax number past a schema name's length") << QString(63, u'9') +
                u'A' << QString() << QStringLiteral("“") + QString(63, u'9') + QStringLiteral("A”不是纳税人识别号");
        QTest::newRow("unknown engine") << QStringLiteral("913301000000000001") << QStringLiteral("oracle")
                                        << QStringLiteral("数据库类型“oracle”无效，应为 sqlite 或 postgresql");
    }
    void unusableConfiguration()
    {
        QFETCH(QString, taxNumber);
        QFETCH(QString, databaseType);
        QFETCH(QString, message);
        const ProgramFolderFixture folder(taxNumber, true, false);
        if (!databaseType.isEmpty())
            folder.config().write(Settings::DatabaseSection, Settings::DatabaseTypeKey, databaseType);
        const ControlResult result = RunFphxctl({"--program-folder", folder.path(), "count"});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out, QString());
        QVERIFY2(result.err.startsWith(QStringLiteral("出现异常：")) && result.err.contains(message),
            qPrintable(result.err));
    }

    // The desk carries an older installation's database over, into the file or
    // onto the server; fphxctl leaves it be and says so instead of counting 0.
    void olderInstallationRefused_data() { engineRows(); }
    void olderInstallationRefused()
    {
        QFETCH(QString, engine);
        const ProgramFolderFixture folder(newControlTaxNumber(), true, false);
        if (engine == QLatin1String("postgresql"))
            WriteServerSettings(folder.config(), testServer());
        QDir().mkpath(folder.companyFolder());
        WriteTestFile(folder.companyFolder() + QStringLiteral("/fpbx.mdb"), QByteArray("Standard Jet DB"));
        const ControlResult result = RunFphxctl({"--program-folder", folder.path(), "count"});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out, QString());
        QVERIFY2(
            result.err.contains(QStringLiteral("fpbx.mdb")) && result.err.contains(QStringLiteral("请先启动一次 Fphx")),
            qPrintable(result.err));
        QVERIFY(!QFileInfo::exists(folder.databasePath()));
    }

    // The company folder and its database are made from the template, as at the desk's start.
    void provisionsTheCompany()
    {
        const ProgramFolderFixture folder(ProgramFolderFixture::DefaultTaxNumber, true, false);
        const ControlResult result = RunFphxctl({"--program-folder", folder.path(), "count"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QStringLiteral("0\n"));
        QVERIFY(QFileInfo::exists(folder.databasePath()));
    }

    void serverDown_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("count") << QStringList {"count"};
        QTest::newRow("search") << QStringList {"search"};
        QTest::newRow("export") << QStringList {"export", "r.csv"};
        QTest::newRow("import") << QStringList {
            "import", qEnvironmentVariable("FPHX_STAGE_DIR") + QStringLiteral("/模板.xls")};
        QTest::newRow("check") << QStringList {"check"};
    }
    void serverDown()
    {
        QFETCH(QStringList, arguments);
        const ProgramFolderFixture folder(ProgramFolderFixture::DefaultTaxNumber, true, false);
        StoreSettings server = testServer();
        server.host = QStringLiteral("127.0.0.1");
        server.port = closedPort();
        WriteServerSettings(folder.config(), server);
        QTemporaryDir working;
        QDir::setCurrent(working.path());
        QElapsedTimer timer;
        timer.start();
        const ControlResult result = RunFphxctl(QStringList {"--program-folder", folder.path()} + arguments);
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.startsWith(QStringLiteral("出现异常：")) && result.err.contains(server.serverText()),
            qPrintable(result.err));
        QVERIFY(!result.err.contains(server.password));
        QCOMPARE(QDir(working.path()).entryList(QDir::Files), QStringList());
        QDir::setCurrent(QDir::tempPath());
    }
};

QTEST_GUILESS_MAIN(TestControlStart)
#include "tst_ctl_start.moc"
