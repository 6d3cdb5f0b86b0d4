#include "base/Codec.h"
#include "base/IniFile.h"
#include "base/Settings.h"
#include "store/DatabaseConnection.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

// The real desk under a virtual X server, typed into by xdotool the way a
// scanner types: real X11 key events through the whole program.
class TestDeskUnderX : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void scannedPayloadIsRecorded();

private:
    bool startXServer();
    QString xdotool(const QStringList& arguments, int timeoutMs = 10000);
    QString waitForDeskWindow();
    int storedRows(const QString& databasePath);

    QString xvfbPath_;
    QString xdotoolPath_;
    QString display_;
    QProcess xvfb_;
};

static const QString TaxNumber = QStringLiteral("913301000000000077");
static const QString Payload = QStringLiteral("01,10,044031800111,12345678,88.50,20190401,12345678901234567890,A1B2,");

void TestDeskUnderX::initTestCase()
{
    xvfbPath_ = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    xdotoolPath_ = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xvfbPath_.isEmpty() || xdotoolPath_.isEmpty())
        QSKIP("Xvfb or xdotool is not installed (scripts/bootstrap installs both)");
    QVERIFY2(startXServer(), "no virtual X server could be started");
}

void TestDeskUnderX::cleanupTestCase()
{
    if (xvfb_.state() != QProcess::NotRunning) {
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(5000))
            xvfb_.kill();
    }
}

bool TestDeskUnderX::startXServer()
{
    for (int number = 90; number < 140; ++number) {
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        if (QFile::exists(socket) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            continue;
        display_ = QStringLiteral(":%1").arg(number);
        xvfb_.setProgram(xvfbPath_);
        xvfb_.setArguments({display_, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24"),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        xvfb_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        xvfb_.start();
        if (!xvfb_.waitForStarted(5000))
            return false;
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && xvfb_.state() == QProcess::Running && !QFile::exists(socket))
            QTest::qWait(50);
        if (xvfb_.state() == QProcess::Running && QFile::exists(socket))
            return true;
        xvfb_.kill();
        xvfb_.waitForFinished(2000);  // another server took the number first: try the next
    }
    return false;
}

QString TestDeskUnderX::xdotool(const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    process.setProcessEnvironment(environment);
    process.start(xdotoolPath_, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString TestDeskUnderX::waitForDeskWindow()
{
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        const QString ids =
            xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                     QStringLiteral("^电子发票核销$")});
        if (!ids.isEmpty())
            return ids.split(u'\n').first();
        QTest::qWait(200);
    }
    return QString();
}

int TestDeskUnderX::storedRows(const QString& databasePath)
{
    try {
        DatabaseConnection connection(databasePath);
        QSqlQuery query = connection.run(
            QStringLiteral("SELECT 报销方式, 开票日期 FROM 发票报销 WHERE 发票代码 = ? AND 发票号码 = ?"),
            {QStringLiteral("044031800111"), QStringLiteral("12345678")});
        int rows = 0;
        while (query.next()) {
            if (query.value(0).toInt() != 0 || query.value(1).toString() != QStringLiteral("20190401"))
                return -1;
            ++rows;
        }
        return rows;
    } catch (const std::exception&) {
        return -1;
    }
}

void TestDeskUnderX::scannedPayloadIsRecorded()
{
    const QString stage = qEnvironmentVariable("FPHX_STAGE_DIR");
    QTemporaryDir program;
    QVERIFY(QDir(program.path()).mkpath(QStringLiteral("database")));
    QVERIFY(QFile::copy(stage + QStringLiteral("/Fphx"), program.filePath(QStringLiteral("Fphx"))));
    QVERIFY(QFile::copy(stage + QStringLiteral("/database/fpbx.db"), program.filePath(QStringLiteral("database/fpbx.db"))));

    // A port nobody listens on: the update check fails at once.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    const IniFile config(program.filePath(QStringLiteral("config.ini")));
    config.write(Settings::BasicSection, Settings::TaxNumberKey, TaxNumber);
    config.write(Settings::ServerSection, Settings::UpdateUrlKey, QStringLiteral("http://127.0.0.1:%1/fphx").arg(closedPort));

    QProcess desk;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A user name of its own, so no other desk on this machine answers as the running instance.
    environment.insert(QStringLiteral("USER"), QStringLiteral("fphx-xdotool-%1").arg(QCoreApplication::applicationPid()));
    desk.setProcessEnvironment(environment);
    desk.setProcessChannelMode(QProcess::ForwardedChannels);
    desk.start(program.filePath(QStringLiteral("Fphx")), {});
    QVERIFY(desk.waitForStarted(5000));
    auto stop = qScopeGuard([&desk] {
        desk.terminate();
        if (!desk.waitForFinished(5000))
            desk.kill();
        desk.waitForFinished(2000);
    });

    const QString window = waitForDeskWindow();
    QVERIFY2(!window.isEmpty(), "the desk's window did not appear");
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    QTest::qWait(300);
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), Payload});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});

    const QString databasePath = program.filePath(TaxNumber + QStringLiteral("/fpbx.db"));
    QTRY_COMPARE_WITH_TIMEOUT(storedRows(databasePath), 1, 15000);

    // The same invoice again: refused, still one row; the second scan result is logged.
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), Payload});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    const QString logPath = program.filePath(QStringLiteral("log/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
                                             + QStringLiteral(".log"));
    auto scanResults = [&logPath] {
        QFile log(logPath);
        return log.open(QIODevice::ReadOnly) ? log.readAll().count(Codec::toGb18030(QStringLiteral("扫描结果："))) : -1;
    };
    QTRY_COMPARE_WITH_TIMEOUT(scanResults(), 2, 15000);
    QCOMPARE(storedRows(databasePath), 1);
    QCOMPARE(desk.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestDeskUnderX)
#include "tst_desk_xdotool.moc"
