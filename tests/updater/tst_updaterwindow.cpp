/*
 * Runs the updater window from its arguments to the end of its worker, against a loopback HTTP
 * server, faked dialogs and a temporary program folder. init() builds these anew and writes the
 * server's address into the config file; context() gives the window the folder and two callbacks
 * that record what is done to the desk program. The tests then compare messages, gauge, requests
 * and recorded actions. Refused arguments give no window, flag 0 gives a window that has already
 * failed, and flag 16 starts work that ends with workerEnded.
 */
#include "base/IniFile.h"
#include "base/Settings.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/updater/TestPackages.h"
#include "updater/RunUpdater.h"
#include "updater/UpdaterWindow.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The three finders look children up by object name and return null when there is none, so
// renaming a child in the window breaks them. flagZeroStopsAtOnce() checks all three for null.
QLabel* statusLabel(const UpdaterWindow& window)
{
    return window.findChild<QLabel*>(QStringLiteral("statusLabel"));
}

QProgressBar* progressGauge(const UpdaterWindow& window)
{
    return window.findChild<QProgressBar*>(QStringLiteral("progressGauge"));
}

QTimer* gaugeTimer(const UpdaterWindow& window)
{
    return window.findChild<QTimer*>(QStringLiteral("gaugeTimer"));
}

}  // namespace

// The updater's window, its arguments and its worker thread.
class TestUpdaterWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void refusesToStartAlone_data();
    void refusesToStartAlone();
    void flagNotANumberShowsTheErrorBox();
    void flagZeroStopsAtOnce();
    void gaugeWrapsFrom100To1();
    void flagIsSentAsANumber();
    void workerInstallsAndClosesTheWindow();

private:
    UpdateProcedure::Context context();
    // Makes a new IniFile on each call, so checks after an update do not go through an object made
    // before it.
    IniFile config() const { return IniFile(dir_->filePath(QStringLiteral("config.ini"))); }
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<LoopbackHttpServer> server_;
    std::unique_ptr<FakeDialogs> dialogs_;
    // Filled by the callbacks from context() in the order they are called, which lets a test check
    // that the desk is closed before it is started.
    QStringList deskActions_;
};

// Runs before each test and each data row. The folder and the server must exist before the last
// line, which needs the path of one and the address of the other.
void TestUpdaterWindow::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    server_ = std::make_unique<LoopbackHttpServer>();
    dialogs_ = std::make_unique<FakeDialogs>();
    deskActions_.clear();
    config().write(Settings::ServerSection, Settings::UpdateUrlKey, server_->baseUrl());
}

// A test's window is a local variable, so it is gone before the dialogs and the server go. The
// folder stays until the next init() replaces it.
void TestUpdaterWindow::cleanup()
{
    dialogs_.reset();
    server_.reset();
}

// The callbacks capture this and only write to deskActions_, so no real program is closed or
// started.
UpdateProcedure::Context TestUpdaterWindow::context()
{
    UpdateProcedure::Context context;
    context.programFolder = dir_->path();
    context.desk.closeRunningDesk = [this] { deskActions_ << QStringLiteral("close"); };
    context.desk.startDesk = [this](const QString& path) { deskActions_ << "start " + path; };
    return context;
}

// None of these rows has a usable second argument: it is missing in the first two and empty in the
// third.
void TestUpdaterWindow::refusesToStartAlone_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("none") << QStringList {};
    QTest::newRow("desk name only") << QStringList {"Fphx"};
    QTest::newRow("empty flag") << QStringList {"Fphx", ""};
}

void TestUpdaterWindow::refusesToStartAlone()
{
    QFETCH(QStringList, arguments);
    QVERIFY(!CreateUpdaterWindow(arguments, context()));
    QCOMPARE(dialogs_->messageTexts(), QStringList {"不能单独启动"});
    QCOMPARE(dialogs_->lastMessage()->caption, QStringLiteral("提示"));
    QCOMPARE(dialogs_->lastMessage()->icon, QMessageBox::Critical);
    // There is no window yet to own the message.
    QVERIFY(!dialogs_->lastMessage()->owner);
    QCOMPARE(server_->requests().size(), 0);
}

// Text that is no number takes another path than a missing flag: the box quotes the text and
// carries the updater's own title.
void TestUpdaterWindow::flagNotANumberShowsTheErrorBox()
{
    QVERIFY(!CreateUpdaterWindow({"Fphx", "abc"}, context()));
    QCOMPARE(dialogs_->messageTexts(), QStringList {"'abc' is not a valid integer value"});
    QCOMPARE(dialogs_->lastMessage()->caption, UpdaterTitle);
    QCOMPARE(server_->requests().size(), 0);
}

// The window is still returned, but the failure was already reported while it was being created:
// the test runs no event loop before it looks.
void TestUpdaterWindow::flagZeroStopsAtOnce()
{
    const auto window = CreateUpdaterWindow({"Fphx", "0"}, context());
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("在线更新"));
    QCOMPARE(window->size(), QSize(471, 104));
    QVERIFY(statusLabel(*window) && progressGauge(*window) && gaugeTimer(*window));
    QCOMPARE(dialogs_->messageTexts(), QStringList {"更新失败！"});
    QCOMPARE(dialogs_->lastMessage()->caption, QStringLiteral("提示"));
    QCOMPARE(dialogs_->lastMessage()->icon, QMessageBox::Critical);
    QCOMPARE(dialogs_->lastMessage()->owner.data(), window.get());
    QCOMPARE(statusLabel(*window)->text(), QStringLiteral("更新失败！"));
    QVERIFY(!gaugeTimer(*window)->isActive());
    QCOMPARE(progressGauge(*window)->value(), 0);
    QVERIFY(!window->workerBusy());
    QCOMPARE(server_->requests().size(), 0);
}

// Flag 0 leaves the gauge timer stopped and the gauge at 0, so the test alone decides when ticks
// come.
void TestUpdaterWindow::gaugeWrapsFrom100To1()
{
    const auto window = CreateUpdaterWindow({"Fphx", "0"}, context());
    QTimer* timer = gaugeTimer(*window);
    QProgressBar* gauge = progressGauge(*window);
    QCOMPARE(timer->interval(), 1000);
    // The ticks come at once; the window's own handler runs first, then this one reads the gauge.
    QList<int> seen;
    connect(timer, &QTimer::timeout, this, [&] {
        seen << gauge->value();
        // Stopping at 23 keeps the list from growing while QTRY_COMPARE polls it. 23 ticks cover
        // both ways to reach 100: from 90 exactly, and from 91, where 101 is held at 100. The tick
        // after 100 gives 1.
        if (seen.size() == 23)
            timer->stop();
    });
    // The real interval was checked above; at 1000 ms the 23 ticks would take 23 seconds.
    timer->setInterval(0);
    timer->start();
    QTRY_COMPARE(seen.size(), 23);
    QCOMPARE(
        seen, QList<int>({10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 1, 11, 21, 31, 41, 51, 61, 71, 81, 91, 100, 1, 11}));
}

// The flag "016" must go out as 16: the leading zero is dropped and does not make it octal, which
// would give 14.
void TestUpdaterWindow::flagIsSentAsANumber()
{
    server_->setJson("/client.do", R"({"code":"success","version":"1.0.1"})");
    const auto window = CreateUpdaterWindow({"Fphx", "016"}, context());
    // The spy is attached after the window is made, so the test relies on workerEnded arriving
    // only once wait() runs the event loop.
    QSignalSpy ended(window.get(), &UpdaterWindow::workerEnded);
    QVERIFY(gaugeTimer(*window)->isActive());
    QVERIFY(ended.wait(20000));

    QCOMPARE(server_->requests().value(0).target, QByteArray("/client.do?method=updateVersion&flag=16&server="));
    QCOMPARE(dialogs_->messageTexts(), QStringList {"软件已经是最新版本！"});
    QCOMPARE(dialogs_->lastMessage()->owner.data(), window.get());
    QCOMPARE(statusLabel(*window)->text(), QStringLiteral("软件已经是最新版本！"));
    QVERIFY(!gaugeTimer(*window)->isActive());
    QCOMPARE(progressGauge(*window)->value(), 0);
}

void TestUpdaterWindow::workerInstallsAndClosesTheWindow()
{
    MinisignKey key;
    QVERIFY(key.valid());
    config().write(Settings::ServerSection, Settings::UpdatePublicKeyKey, key.publicKey());
    QTemporaryDir published;
    const QString package = published.filePath(QStringLiteral("pkg.zip"));
    QVERIFY(ZipBuilder().file(QStringLiteral("readme.txt"), "new readme").write(package));
    // The signed comment names the same version as the server's reply below.
    const QByteArray signature = key.sign(package, QStringLiteral("version:1.0.2"));
    QFile packageFile(package);
    QVERIFY(packageFile.open(QIODevice::ReadOnly));
    LoopbackHttpServer::Response file;
    file.body = packageFile.readAll();
    server_->setResponse("/files/pkg.zip", file);
    // The signature is served at the package's address with .minisig added.
    file.body = signature;
    server_->setResponse("/files/pkg.zip.minisig", file);
    server_->setJson("/client.do",
        QStringLiteral(R"({"code":"success","version":"1.0.2","downloadUrl":"%1/files/pkg.zip"})")
            .arg(server_->baseUrl())
            .toUtf8());

    const auto window = CreateUpdaterWindow({"Fphx", "16"}, context());
    // Shown first, since a window that was never visible would pass the check for closing below.
    window->show();
    QSignalSpy ended(window.get(), &UpdaterWindow::workerEnded);
    QVERIFY(ended.wait(20000));
    // Polled, because the window may close a little after workerEnded.
    QTRY_VERIFY(!window->isVisible());

    QCOMPARE(dialogs_->messageTexts(), QStringList {"软件更新完毕！"});
    QCOMPARE(dialogs_->lastMessage()->owner.data(), window.get());
    QCOMPARE(progressGauge(*window)->value(), 100);
    QVERIFY(!gaugeTimer(*window)->isActive());
    // The first argument, Fphx, is the name of the program started from the program folder.
    QCOMPARE(deskActions_, QStringList({"close", "start " + dir_->filePath(QStringLiteral("Fphx"))}));
    QCOMPARE(config().read(Settings::VersionSection, Settings::VersionKey, QString()), QStringLiteral("1.0.2"));
    QFile readme(dir_->filePath(QStringLiteral("readme.txt")));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    QCOMPARE(readme.readAll(), QByteArray("new readme"));
}

// Creates the QApplication that widgets need. The moc file is included after it because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestUpdaterWindow)
#include "tst_updaterwindow.moc"
