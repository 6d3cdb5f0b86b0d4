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
    void fastScansAreStoredExactly();

private:
    bool startXServer();
    QString xdotool(const QStringList& arguments, int timeoutMs = 10000);
    QString waitForDeskWindow();
    void typeScan(const QString& payload, const QString& endKey);

    QString xvfbPath_;
    QString xdotoolPath_;
    QString display_;
    QProcess xvfb_;
};

// One scan: what the scanner types, the key that ends it, and the row it must give.
struct Scan {
    QString payload;
    QString endKey;
    QStringList row;  // 发票代码, 发票号码, 开票金额, 开票日期, 校验码
};

// Repeated digits, a quoted field with capitals and a comma, both Enter keys, a fully digital invoice.
static const QList<Scan> Scans = {
    {QStringLiteral("01,10,044031800111,00112233,88.50,20190401,12345678901234567890,A1B2,"), QStringLiteral("Return"),
     {"044031800111", "00112233", "88.5", "20190401", "12345678901234567890"}},
    {QStringLiteral("01,10,661000001108,11223344,100.00,20200229,\"QQ, WW\",7E9F"), QStringLiteral("KP_Enter"),
     {"661000001108", "11223344", "100", "20200229", "QQ, WW"}},
    {QStringLiteral("01,32,,24442000000012345678,112.00,20230215,,74AE"), QStringLiteral("KP_Enter"),
     {"", "24442000000012345678", "112", "20230215", ""}},
    {QStringLiteral("01,04,3300191130,99887766,1000.00,20191231,\"AABBCC\","), QStringLiteral("Return"),
     {"3300191130", "99887766", "1000", "20191231", "AABBCC"}},
};

// Every stored row as its code, number, amount, date and check code, and its entry method.
static QList<QStringList> storedRows(const QString& databasePath)
{
    QList<QStringList> rows;
    try {
        DatabaseConnection connection(databasePath);
        QSqlQuery query = connection.run(
            QStringLiteral("SELECT 发票代码, 发票号码, 开票金额, 开票日期, 校验码, 报销方式 FROM 发票报销 ORDER BY rowid"));
        while (query.next()) {
            QStringList row;
            for (int i = 0; i < 6; ++i)
                row.append(query.value(i).toString());
            rows.append(row);
        }
    } catch (const std::exception&) {
    }
    return rows;
}

static const QString TaxNumber = QStringLiteral("913301000000000077");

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
    QDeadlineTimer deadline(60000);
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

void TestDeskUnderX::typeScan(const QString& payload, const QString& endKey)
{
    // A scanner's pace: 1 ms between keys.
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("1"), payload});
    xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("1"), endKey});
}

void TestDeskUnderX::fastScansAreStoredExactly()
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

    const QString logPath = program.filePath(QStringLiteral("log/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
                                             + QStringLiteral(".log"));
    auto logCount = [&logPath](const QString& text) {
        QFile log(logPath);
        return log.open(QIODevice::ReadOnly) ? log.readAll().count(Codec::toGb18030(text)) : 0;
    };
    const QString window = waitForDeskWindow();
    QVERIFY2(!window.isEmpty(), "the desk's window did not appear");
    // Scan mode has taken the keyboard once this line is written.
    QTRY_VERIFY_WITH_TIMEOUT(logCount(QStringLiteral("===================hook===================")) == 1, 60000);
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    QTRY_COMPARE_WITH_TIMEOUT(xdotool({QStringLiteral("getwindowfocus")}), window, 60000);

    const QString databasePath = program.filePath(TaxNumber + QStringLiteral("/fpbx.db"));
    QList<QStringList> expected;
    for (const Scan& scan : Scans) {
        typeScan(scan.payload, scan.endKey);
        expected.append(scan.row + QStringList{QStringLiteral("0")});
        QTRY_COMPARE_WITH_TIMEOUT(storedRows(databasePath).size(), expected.size(), 60000);
    }
    QCOMPARE(storedRows(databasePath), expected);

    // The first invoice again: refused, nothing added; every scan result is logged.
    typeScan(Scans.first().payload, QStringLiteral("Return"));
    QTRY_COMPARE_WITH_TIMEOUT(logCount(QStringLiteral("扫描结果：")), Scans.size() + 1, 60000);
    QCOMPARE(logCount(QStringLiteral("您扫的不是发票信息")), 0);
    QCOMPARE(storedRows(databasePath), expected);
    QCOMPARE(desk.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestDeskUnderX)
#include "tst_desk_xdotool.moc"
