/*
 * Runs the whole UpdateProcedure against a loopback server and checks that oversized, misdeclared
 * or unpackable packages leave the installed program as it was. For each case init() builds a
 * folder, a server and a shelf, and prepareFolder() writes the settings and an old readme. The
 * case then publishes a package, calls run(), and compares the events recorded in view_ with the
 * files and the version left on disk. The last case differs: there one file is in use, and the
 * rest of the package is installed all the same.
 */
#include "base/IniFile.h"
#include "base/Settings.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TestFiles.h"
#include "tests/updater/TestPackages.h"
#include "tests/updater/UpdateFixture.h"
#include "updater/PackageDownload.h"
#include "updater/UpdateProcedure.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Mode = LoopbackHttpServer::Response::Mode;

constexpr qint64 MiB = 1024 * 1024;
const QString FailedDownload = QStringLiteral("message|下载更新失败,请重试！|提示|none");
const QString FailedUnpack = QStringLiteral("message|更新文件解压失败,请重试！|提示|none");
const QString FailedCheck = QStringLiteral("message|更新文件校验失败,请重试！|提示|none");
// These events follow the failure message when the download or the signature check fails. A failed
// extraction ends with its message and has none of them.
const QStringList StoppedAtZero {
    QStringLiteral("status|下载更新失败！"), QStringLiteral("stop"), QStringLiteral("gauge|0")};
const QStringList ExtractionFailed {QStringLiteral("status|正在解压文件。。。"), FailedUnpack};

// Files this process holds open below the folder, deleted ones included.
QStringList openFilesBelow(const QString& folder)
{
    QStringList open;
    // The links in /proc/self/fd hold resolved paths, so the folder has to be resolved too; a
    // symbolic link in the temporary path would otherwise hide every match.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // The link of a deleted file points to its old path with " (deleted)" added. It no longer
    // resolves, so Qt lists it only with the System filter, but its start still matches the
    // folder.
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
        if (fd.symLinkTarget().startsWith(canonical))
            open << fd.symLinkTarget();
    return open;
}

// Bytes of the files below the folder.
qint64 bytesBelow(const QString& folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        total += QFileInfo(it.next()).size();
    return total;
}

}  // namespace

// What no update service and no package can make the updater do: write more
// than its limits, install a part of a package as if it were all.
class TestBoundedUpdate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void downloadBeyondTheLimit_data();
    void downloadBeyondTheLimit();
    void packageAtTheLimitIsInstalled();
    void oversizedServiceReplyIsARequestFailure();
    void archiveBombIsRefused();
    void entryLargerThanDeclaredIsStopped();
    void tooLittleFreeSpaceIsRefused();
    void deskInUseIsReportedAndNotRecorded();

private:
    QString prog(const QString& relative = QString()) const { return QDir(folder_).filePath(relative); }
    // Makes a new IniFile on each call, so a check after run() does not see values held by an
    // object from before it.
    IniFile config() const { return IniFile(prog(QStringLiteral("config.ini"))); }
    void prepareFolder(const QString& folder);
    bool run();

    MinisignKey key_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<LoopbackHttpServer> server_;
    // Holds a reference to *server_, so it must not outlive the server.
    std::unique_ptr<PackageShelf> shelf_;
    QString folder_;
    // Filled by tooLittleFreeSpaceIsRefused() alone.
    std::optional<SmallFileSystem> smallDisk_;
    RecordingView view_;
};

void TestBoundedUpdate::initTestCase()
{
    // A failure here makes Qt Test skip all the cases, which could not sign a package without a
    // key.
    QVERIFY(key_.valid());
}

void TestBoundedUpdate::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    server_ = std::make_unique<LoopbackHttpServer>();
    shelf_ = std::make_unique<PackageShelf>(*server_, key_);
    view_.events.clear();
    // Comes after the server is made, because its address goes into the settings.
    prepareFolder(dir_->path());
}

// Makes folder the program folder of the case and fills it as an installation at version 1.0.1. It
// is separate from init() because the free-space case calls it a second time for its small file
// system.
void TestBoundedUpdate::prepareFolder(const QString& folder)
{
    folder_ = folder;
    config().write(Settings::ServerSection, Settings::UpdateUrlKey, server_->baseUrl() + QStringLiteral("/svc"));
    config().write(Settings::ServerSection, Settings::UpdatePublicKeyKey, key_.publicKey());
    config().write(Settings::VersionSection, Settings::VersionKey, QStringLiteral("1.0.1"));
    WriteTestFile(prog("readme.txt"), "old readme");
}

void TestBoundedUpdate::cleanup()
{
    // The shelf goes before the server it refers to. The small file system is mounted inside dir_,
    // so it is given up here, before the next init() replaces that folder.
    shelf_.reset();
    server_.reset();
    smallDisk_.reset();
}

// Runs one update as the updater would, with closing and starting the desk replaced by entries in
// view_.events. These stand in the same list as the window changes, so a comparison also covers
// their order.
bool TestBoundedUpdate::run()
{
    UpdateProcedure::Context context;
    context.programFolder = folder_;
    context.deskFileName = QStringLiteral("Fphx");
    context.flag = 16;
    context.downloadLimits = PackageDownloadLimits();
    context.downloadLimits.lowSpeedSeconds = 2;
    context.desk.closeRunningDesk = [this] { view_.events << QStringLiteral("close desk"); };
    context.desk.startDesk = [this](const QString& path) { view_.events << "start|" + path; };
    return UpdateProcedure(context, view_).run();
}

void TestBoundedUpdate::downloadBeyondTheLimit_data()
{
    QTest::addColumn<QString>("serving");
    QTest::addColumn<QStringList>("events");
    const QStringList failedDownload = QStringList {FailedDownload} + StoppedAtZero;
    QTest::newRow("endless body without a length") << "endless" << failedDownload;
    QTest::newRow("endless body declared as 100 GB") << "endless 100 GB" << failedDownload;
    QTest::newRow("one byte over the limit") << "over" << failedDownload;
    QTest::newRow("declared length longer than the body") << "long length" << failedDownload;
    // The client takes the declared length as the end of the body and stops 100 bytes early. That
    // is a complete download to it, so the failure shows up in the signature check and has a
    // different message.
    QTest::newRow("declared length shorter than the body")
        << "short length" << QStringList {FailedCheck} + StoppedAtZero;
}

void TestBoundedUpdate::downloadBeyondTheLimit()
{
    QFETCH(QString, serving);
    QFETCH(QStringList, events);
    // Sets the limit to 1 MB, which is exactly the size of atTheLimit, 1048576 bytes.
    config().write(Settings::ServerSection, MaxPackageMbKey, QStringLiteral("1"));
    const QByteArray atTheLimit = ZipOfExactSize(MiB);
    // The package one byte over the limit is signed as it is, so its size is the only ground for
    // refusing it. The other rows publish a good package and then exchange the body or the
    // declared length below.
    QVERIFY(shelf_->publish(QStringLiteral("1.0.2"), serving == "over" ? ZipOfExactSize(MiB + 1) : atTheLimit));
    LoopbackHttpServer::Response response;
    response.body = atTheLimit;
    if (serving.startsWith("endless")) {
        response.mode = Mode::Endless;
        response.declaredLength = serving == "endless" ? -1 : 100'000'000'000LL;
    } else if (serving == "long length") {
        // Sends 1048376 bytes but declares 1048476. Both are below the limit, so the missing 100
        // bytes are what has to make the download fail.
        response.body = atTheLimit.left(atTheLimit.size() - 200);
        response.declaredLength = atTheLimit.size() - 100;
    } else if (serving == "short length") {
        response.declaredLength = atTheLimit.size() - 100;
    }
    // Has to follow publish(), which registers its own response under the same path.
    if (serving != "over")
        server_->setResponse("/files/pkg.zip", response);

    QVERIFY(!run());

    QCOMPARE(view_.events, events);
    // The signature is fetched before the package, and there is no second attempt after the
    // failure.
    QCOMPARE(shelf_->requestedPaths(), QStringList({"/svc/client.do", "/files/pkg.zip.minisig", "/files/pkg.zip"}));
    // Nothing is left behind, named or unnamed.
    QCOMPARE(QDir(prog()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList({"config.ini", "readme.txt"}));
    // The folder listing cannot show a file that has been deleted or never had a name but is still
    // held open; this can.
    QCOMPARE(openFilesBelow(prog()), QStringList());
    QCOMPARE(ReadTestFile(prog("readme.txt")), QByteArray("old readme"));
    QCOMPARE(config().read(Settings::VersionSection, Settings::VersionKey, QString()), QStringLiteral("1.0.1"));
}

// The counterpart to the row "over": a package of exactly the limit has to pass, so the bound
// itself is allowed.
void TestBoundedUpdate::packageAtTheLimitIsInstalled()
{
    config().write(Settings::ServerSection, MaxPackageMbKey, QStringLiteral("1"));
    QVERIFY(shelf_->publish(QStringLiteral("1.0.2"), ZipOfExactSize(MiB)));

    QVERIFY(run());

    QVERIFY(view_.events.contains(QStringLiteral("message|软件更新完毕！|提示|none")));
    QCOMPARE(ReadTestFile(prog("readme.txt")), QByteArray("exact size"));
    QCOMPARE(config().read(Settings::VersionSection, Settings::VersionKey, QString()), QStringLiteral("1.0.2"));
}

void TestBoundedUpdate::oversizedServiceReplyIsARequestFailure()
{
    // The reply is well-formed JSON that reports success, so its 10 MiB of padding are the reason
    // for refusing it.
    server_->setJson(
        "/svc/client.do", R"({"code":"success","version":"1.0.2","pad":")" + QByteArray(10 * MiB, 'x') + "\"}");

    QVERIFY(!run());

    // Checked first, because a failed QCOMPARE leaves the function before the entries are accessed
    // by index.
    QCOMPARE(view_.events.size(), 3);
    QVERIFY(view_.events[0].startsWith(QStringLiteral("log|更新服务的回复过大")));
    QCOMPARE(view_.events.mid(1), QStringList({"message|下载更新失败,请重试！|错误提示|error", "stop"}));
}

void TestBoundedUpdate::archiveBombIsRefused()
{
    // 2 GiB of zeros in one entry, a few MB on the wire.
    QTemporaryDir work;
    const QString bomb = work.filePath(QStringLiteral("bomb.zip"));
    QVERIFY(WriteZeroBomb(bomb, QStringLiteral("readme.txt"), 2048 * MiB));
    // The package stays small on purpose: it has to get through the download so that the
    // extraction is what refuses it.
    QVERIFY(QFileInfo(bomb).size() < 10 * MiB);
    QVERIFY(shelf_->publish(QStringLiteral("1.0.2"), ReadTestFile(bomb)));

    QVERIFY(!run());

    QCOMPARE(view_.events, ExtractionFailed);
    QVERIFY(!QFileInfo::exists(prog("temp")));
    // Had the zeros been unpacked and left in some other place below the folder, they would show
    // in this sum.
    QVERIFY(bytesBelow(prog()) < 10 * MiB);
    QCOMPARE(ReadTestFile(prog("readme.txt")), QByteArray("old readme"));
}

void TestBoundedUpdate::entryLargerThanDeclaredIsStopped()
{
    const QByteArray honest = ZipBuilder().file(QStringLiteral("readme.txt"), QByteArray(256 * 1024, 'z')).bytes();
    // The size is changed before signing, so the signature matches the altered archive and the
    // check lets it through. Only the extraction can notice that 262144 bytes come out where 1000
    // are declared.
    const QByteArray lying = WithDeclaredSize(honest, 1000);
    QVERIFY(!lying.isEmpty());
    QVERIFY(shelf_->publish(QStringLiteral("1.0.2"), lying));

    QVERIFY(!run());

    QCOMPARE(view_.events, ExtractionFailed);
    QVERIFY(!QFileInfo::exists(prog("temp")));
    QCOMPARE(ReadTestFile(prog("readme.txt")), QByteArray("old readme"));
}

void TestBoundedUpdate::tooLittleFreeSpaceIsRefused()
{
    const QString mountPoint = dir_->filePath(QStringLiteral("small"));
    // 20 * 1024 is counted in KiB and makes 20 MiB.
    smallDisk_.emplace(mountPoint, 20 * 1024);
    if (!smallDisk_->mounted()) {
        QSKIP("cannot mount a 20 MB tmpfs here (needs root or CAP_SYS_ADMIN); the free-space check is not exercised");
    }
    // Moves the program folder onto the small file system. The settings are written again there,
    // since those from init() lie in the old folder.
    prepareFolder(mountPoint);
    // Random bytes do not compress: 5 MB of package unpack to 5 MB, more
    // than the 15 MB left after the download less the 16 MB margin.
    QByteArray random(5 * MiB, Qt::Uninitialized);
    // The fixed seed gives the same package on every run.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
    QVERIFY(shelf_->publish(QStringLiteral("1.0.2"), ZipBuilder().file(QStringLiteral("random.bin"), random).bytes()));

    QVERIFY(!run());

    QCOMPARE(view_.events, ExtractionFailed);
    QVERIFY(!QFileInfo::exists(prog("temp")));
    QCOMPARE(config().read(Settings::VersionSection, Settings::VersionKey, QString()), QStringLiteral("1.0.1"));
}

void TestBoundedUpdate::deskInUseIsReportedAndNotRecorded()
{
    // The desk's program file is still executed by a process that did not end.
    const QString sleepTool = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    // QFile::copy() keeps the permissions, so the copy can be started under the desk's name.
    QVERIFY(QFile::copy(sleepTool, prog("Fphx")));
    QProcess desk;
    desk.start(prog("Fphx"), {QStringLiteral("30")});
    QVERIFY(desk.waitForStarted());
    QVERIFY(shelf_->publish(QStringLiteral("1.0.2"),
        ZipBuilder()
            .file(QStringLiteral("Fphx"), "new desk", 0755)
            .file(QStringLiteral("readme.txt"), "new readme")
            .bytes()));

    const bool installed = run();
    // The process is ended before the first check, because a failing QVERIFY leaves the function
    // at once.
    desk.kill();
    desk.waitForFinished();

    QVERIFY(!installed);
    const QString message = PartialInstallationText({QStringLiteral("Fphx")});
    // The comparison below builds its expected text with the same function as this one, so it
    // could not notice a missing file name. This line checks that the name stands on a line of its
    // own.
    QVERIFY(message.contains(QStringLiteral("\nFphx\n")));
    // The desk is started again although the installation is incomplete, and the message comes
    // before that start.
    QCOMPARE(view_.events,
        QStringList({"status|正在解压文件。。。", "close desk", "stop", "message|" + message + "|提示|error",
            "start|" + prog("Fphx"), "finished"}));
    // The version stays at 1.0.1 although readme.txt is new, so a later run still sees 1.0.2 as an
    // update.
    QCOMPARE(config().read(Settings::VersionSection, Settings::VersionKey, QString()), QStringLiteral("1.0.1"));
    // The file that could not be installed remains in temp/, while the one in use keeps its
    // content byte for byte.
    QCOMPARE(ReadTestFile(prog("temp/Fphx")), QByteArray("new desk"));
    QCOMPARE(ReadTestFile(prog("Fphx")), ReadTestFile(sleepTool));
    QCOMPARE(ReadTestFile(prog("readme.txt")), QByteArray("new readme"));
}

QTEST_GUILESS_MAIN(TestBoundedUpdate)
#include "tst_boundedupdate.moc"
