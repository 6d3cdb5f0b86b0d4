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
    void aScanTypedWhileAnErrorBoxIsOpenIsRecorded();
    void aPickedFolderOfInvoiceFilesIsRecorded();

private:
    bool startXServer();
    QString xdotool(const QStringList& arguments, int timeoutMs = 10000);
    QString waitForWindow(const QString& title);
    void typeScan(const QString& payload, const QString& endKey);
    // Starts the staged desk in a new program folder; returns its window, or
    // an empty text when it did not appear.
    QString startDesk(const QTemporaryDir& program, QProcess& desk);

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

QString TestDeskUnderX::waitForWindow(const QString& title)
{
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        const QString ids = xdotool(
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), u'^' + title + u'$'});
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

// How often the text occurs in the desk's log of today.
static int logCount(const QTemporaryDir& program, const QString& text)
{
    QFile log(program.filePath(QStringLiteral("log/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
                               + QStringLiteral(".log")));
    return log.open(QIODevice::ReadOnly) ? int(log.readAll().count(Codec::toGb18030(text))) : 0;
}

QString TestDeskUnderX::startDesk(const QTemporaryDir& program, QProcess& desk)
{
    const QString stage = qEnvironmentVariable("FPHX_STAGE_DIR");
    QDir(program.path()).mkpath(QStringLiteral("database"));
    QFile::copy(stage + QStringLiteral("/Fphx"), program.filePath(QStringLiteral("Fphx")));
    QFile::copy(stage + QStringLiteral("/database/fpbx.db"), program.filePath(QStringLiteral("database/fpbx.db")));

    // A port nobody listens on: the update check fails at once.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 closedPort = probe.serverPort();
    probe.close();
    const IniFile config(program.filePath(QStringLiteral("config.ini")));
    config.write(Settings::BasicSection, Settings::TaxNumberKey, TaxNumber);
    config.write(Settings::ServerSection, Settings::UpdateUrlKey, QStringLiteral("http://127.0.0.1:%1/fphx").arg(closedPort));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A user name of its own, so no other desk on this machine (nor the one the
    // test closed a moment ago) answers as the running instance.
    static int desks = 0;
    environment.insert(QStringLiteral("USER"),
                       QStringLiteral("fphx-xdotool-%1-%2").arg(QCoreApplication::applicationPid()).arg(++desks));
    desk.setProcessEnvironment(environment);
    desk.setProcessChannelMode(QProcess::ForwardedChannels);
    desk.start(program.filePath(QStringLiteral("Fphx")), {});
    if (!desk.waitForStarted(5000))
        return QString();
    const QString window = waitForWindow(QStringLiteral("电子发票核销"));
    if (window.isEmpty())
        return window;
    // Scan mode has taken the keyboard once this line is written.
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && logCount(program, QStringLiteral("===================hook===================")) == 0)
        QTest::qWait(50);
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    return window;
}

static void stopDesk(QProcess& desk)
{
    desk.terminate();
    if (!desk.waitForFinished(5000))
        desk.kill();
    desk.waitForFinished(2000);
}

void TestDeskUnderX::fastScansAreStoredExactly()
{
    QTemporaryDir program;
    QProcess desk;
    auto stop = qScopeGuard([&desk] { stopDesk(desk); });
    const QString window = startDesk(program, desk);
    QVERIFY2(!window.isEmpty(), "the desk's window did not appear");
    QCOMPARE(logCount(program, QStringLiteral("===================hook===================")), 1);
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
    QTRY_COMPARE_WITH_TIMEOUT(logCount(program, QStringLiteral("扫描结果：")), Scans.size() + 1, 60000);
    QCOMPARE(logCount(program, QStringLiteral("您扫的不是发票信息")), 0);
    QCOMPARE(storedRows(databasePath), expected);
    QCOMPARE(desk.state(), QProcess::Running);
}

// A scanner goes on while the desk's "出现异常" box is open: the box keeps
// its keys only for a person's answer, and the scan typed meanwhile is
// recorded once the box has closed.
void TestDeskUnderX::aScanTypedWhileAnErrorBoxIsOpenIsRecorded()
{
    QTemporaryDir program;
    QProcess desk;
    auto stop = qScopeGuard([&desk] { stopDesk(desk); });
    const QString window = startDesk(program, desk);
    QVERIFY2(!window.isEmpty(), "the desk's window did not appear");
    QTRY_COMPARE_WITH_TIMEOUT(xdotool({QStringLiteral("getwindowfocus")}), window, 60000);

    // A folder where the database should be: the look-up fails and the box opens.
    const QString databasePath = program.filePath(TaxNumber + QStringLiteral("/fpbx.db"));
    const QString savedPath = databasePath + QStringLiteral(".saved");
    QVERIFY(QFile::rename(databasePath, savedPath));
    QVERIFY(QDir().mkdir(databasePath));
    typeScan(Scans[0].payload, Scans[0].endKey);
    const QString box = waitForWindow(QStringLiteral("出现异常"));
    QVERIFY2(!box.isEmpty(), "the error box did not appear");
    QVERIFY(QDir().rmdir(databasePath));
    QVERIFY(QFile::rename(savedPath, databasePath));

    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box});
    typeScan(Scans[1].payload, Scans[1].endKey);
    QTest::qWait(500);
    QVERIFY2(!xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                       QStringLiteral("^出现异常$")})
                  .isEmpty(),
             "the scan's Enter closed the box");
    QCOMPARE(storedRows(databasePath).size(), 0);

    xdotool({QStringLiteral("key"), QStringLiteral("Return")});  // the operator's answer
    QTRY_COMPARE_WITH_TIMEOUT(storedRows(databasePath).size(), 1, 60000);
    QCOMPARE(storedRows(databasePath).first(), Scans[1].row + QStringList{QStringLiteral("0")});
    QCOMPARE(logCount(program, QStringLiteral("您扫的不是发票信息")), 0);
    QCOMPARE(desk.state(), QProcess::Running);
}

// 导入文件夹 through the real folder dialog: nine files of every outcome, read
// off the GUI thread; the four invoices (PDFs, a WebP photo, an OFD) are stored
// as scans, nothing else is, and the log names every file with its outcome.
void TestDeskUnderX::aPickedFolderOfInvoiceFilesIsRecorded()
{
    QTemporaryDir files;
    QProcess maker;
    QProcessEnvironment makerEnvironment = QProcessEnvironment::systemEnvironment();
    makerEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    maker.setProcessEnvironment(makerEnvironment);
    maker.start(qEnvironmentVariable("FPHX_MAKE_INVOICE_FILES"), {files.path()});
    QVERIFY(maker.waitForFinished(60000));
    QCOMPARE(maker.exitCode(), 0);

    QTemporaryDir program;
    QProcess desk;
    auto stop = qScopeGuard([&desk] { stopDesk(desk); });
    const QString window = startDesk(program, desk);
    QVERIFY2(!window.isEmpty(), "the desk's window did not appear");

    // The link 导入文件夹 in the bottom panel, then the folder typed into the dialog.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("155"),
             QStringLiteral("308"), QStringLiteral("click"), QStringLiteral("1")});
    const QString dialog = waitForWindow(QStringLiteral("导入发票文件"));
    QVERIFY2(!dialog.isEmpty(), "the folder dialog did not appear");
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog});
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("2"), files.path()});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});

    const QString folder = files.path() + u'/';
    QTRY_COMPARE_WITH_TIMEOUT(logCount(program, QStringLiteral("发票文件：") + folder), 9, 60000);
    QCOMPARE(logCount(program, folder + QStringLiteral("合同.pdf，不是发票")), 1);
    QCOMPARE(logCount(program, folder + QStringLiteral("损坏.pdf，文件无法读取")), 1);
    QCOMPARE(logCount(program, folder + QStringLiteral("说明.txt，不是发票文件")), 1);
    QCOMPARE(logCount(program, folder + QStringLiteral("电子发票.ofd，报销成功")), 1);
    QCOMPARE(logCount(program, folder + QStringLiteral("手机照片.webp，报销成功")), 1);
    QCOMPARE(logCount(program, folder + QStringLiteral("其他公司.ofd，购买方不是本公司：杭州云帆科技有限公司（91330100773901234K）")), 1);
    QCOMPARE(logCount(program, QStringLiteral("报销成功发票信息：")), 4);
    const QList<QStringList> expected = {
        {"", "24442000000012345678", "1060", "20240315", "", "0"},
        {"044031900111", "12345678", "88.5", "20190401", "12345678901234567890", "0"},
        {"044031900222", "87654321", "120", "20240401", "11112222333344445555", "0"},
        {"050001700111", "12235358", "10000", "20200805", "16630282980991510014", "0"},
    };
    QList<QStringList> stored = storedRows(program.filePath(TaxNumber + QStringLiteral("/fpbx.db")));
    std::sort(stored.begin(), stored.end());
    QCOMPARE(stored, expected);
    QCOMPARE(desk.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestDeskUnderX)
#include "tst_desk_xdotool.moc"
