/*
 * Runs the whole UpdateProcedure without a window: a loopback server plays the update service,
 * PackageShelf puts signed packages on it, and RecordingView turns what the user would see into a
 * list of strings. The desk callbacks write into the same list, so a single comparison checks both
 * content and order. init() gives each test a new program folder with version 1.0.1 installed and
 * key_ as the accepted key. A test then sets up the server's answer, calls run() and checks the
 * events, the files, the recorded version and, where it matters, the requests.
 */
#include "base/IniFile.h"
#include "base/ProgramFiles.h"
#include "base/Settings.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestFiles.h"
#include "tests/updater/TestPackages.h"
#include "tests/updater/UpdateFixture.h"
#include "update/CheckUpdate.h"
#include "updater/UpdateProcedure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Mode = LoopbackHttpServer::Response::Mode;

// Events are written as kind, text, caption and icon, joined by "|".
const QString FailedDownload = QStringLiteral("message|下载更新失败,请重试！|提示|none");
const QString FailedUnpack = QStringLiteral("message|更新文件解压失败,请重试！|提示|none");
const QString FailedCheck = QStringLiteral("message|更新文件校验失败,请重试！|提示|none");
// Follows FailedDownload and FailedCheck in the tables, and FailedUnpack when the package is
// turned down before unpacking. Once unpacking has begun, FailedUnpack stands alone.
const QStringList StoppedAtZero {
    QStringLiteral("status|下载更新失败！"), QStringLiteral("stop"), QStringLiteral("gauge|0")};

}  // namespace

// The update procedure against a real HTTP server on loopback, with packages built by
// the test and signed with Debian's minisign tool.
class TestUpdateProcedure : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void installsASignedPackage_data();
    void installsASignedPackage();
    void olderOfferInstallsLeftoversOnly();
    void failureOutcomes_data();
    void failureOutcomes();
    void hostileReplies_data();
    void hostileReplies();

private:
    QString prog(const QString& relative = QString()) const { return dir_->filePath(relative); }
    IniFile config() const { return IniFile(prog(QStringLiteral("config.ini"))); }
    // Offers the package under the name, signed with the trusted comment.
    void publish(const QString& version, const QByteArray& package, const QString& name = QStringLiteral("pkg.zip"),
        const QString& signedComment = QString(), const MinisignKey* signer = nullptr);
    void offer(const QString& version, const QString& name);
    bool run();

    MinisignKey key_;
    // Makes genuine signatures that must still be refused, because config.ini names the public key
    // of key_.
    MinisignKey otherKey_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<LoopbackHttpServer> server_;
    RecordingView view_;
    // The text of readme.txt at the moment the desk is closed, which shows whether program files
    // were touched too early.
    QStringList stateAtDeskClose_;
};

void TestUpdateProcedure::initTestCase()
{
    QVERIFY(key_.valid());
    QVERIFY(otherKey_.valid());
}

void TestUpdateProcedure::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    server_ = std::make_unique<LoopbackHttpServer>();
    view_.events.clear();
    stateAtDeskClose_.clear();
    // The extra path shows that client.do is appended to the configured address, not to the bare
    // host.
    config().write(Settings::ServerSection, Settings::UpdateUrlKey, server_->baseUrl() + QStringLiteral("/svc"));
    config().write(Settings::ServerSection, Settings::UpdatePublicKeyKey, key_.publicKey());
    // The baseline for the rows: 1.0.2 is an update, 1.0.1 is the same version, and a failed run
    // must leave this value alone.
    config().write(Settings::VersionSection, Settings::VersionKey, QStringLiteral("1.0.1"));
}

void TestUpdateProcedure::cleanup()
{
    server_.reset();
}

void TestUpdateProcedure::offer(const QString& version, const QString& name)
{
    PackageShelf(*server_, key_).offer(version, name);
}

// With the defaults the package gets a signature that passes, which installsASignedPackage relies
// on. Failure rows pass another comment or another signer to spoil exactly one thing.
void TestUpdateProcedure::publish(const QString& version, const QByteArray& package, const QString& name,
    const QString& signedComment, const MinisignKey* signer)
{
    QVERIFY(PackageShelf(*server_, key_).publish(version, package, name, signedComment, signer));
}

bool TestUpdateProcedure::run()
{
    UpdateProcedure::Context context;
    context.programFolder = dir_->path();
    context.deskFileName = QStringLiteral("Fphx");
    context.flag = 16;
    // Downloads complete with both this and maxBytes at 0, so 0 sets no limit here.
    context.downloadLimits.totalSeconds = 0;
    // The stalled download depends on this pair: the server stops after 10 bytes, and with no
    // total time set, only staying below 1024 bytes a second for 2 seconds ends the transfer.
    context.downloadLimits.lowSpeedBytesPerSecond = 1024;
    context.downloadLimits.lowSpeedSeconds = 2;
    context.downloadLimits.maxBytes = 0;
    // Records the call and also reads readme.txt at this very moment, since the files look the
    // same afterwards whether they were replaced before or after the desk closed.
    context.desk.closeRunningDesk = [this] {
        view_.events << QStringLiteral("close desk");
        stateAtDeskClose_ << QString::fromUtf8(ReadTestFile(prog(QStringLiteral("readme.txt"))));
    };
    context.desk.startDesk = [this](const QString& path) { view_.events << "start|" + path; };
    return UpdateProcedure(context, view_).run();
}

void TestUpdateProcedure::installsASignedPackage_data()
{
    QTest::addColumn<QString>("name");
    // The three names pin down how a package is recognised: ".zip" may stand anywhere in the name
    // and in any case, so "a.zip.exe" passes while "setup.rar" in the failure table does not.
    QTest::newRow("pkg.zip") << "pkg.zip";
    QTest::newRow("upper-case extension") << "pkg.Zip";
    QTest::newRow("zip inside the name") << "a.zip.exe";
}

void TestUpdateProcedure::installsASignedPackage()
{
    QFETCH(QString, name);
    WriteTestFile(prog("readme.txt"), "old readme");
    WriteTestFile(prog("database/fpbx.db"), "old template");
    WriteTestFile(prog("Fphx"), "old desk");
    WriteTestFile(prog("Update"), "running updater");
    // The contents cover the ways a file can end up: replaced, kept in temp/ as the new updater,
    // copied from a deeper folder but left there too, or not installed because of its short name.
    publish(QStringLiteral("1.0.2"),
        ZipBuilder()
            .file(QStringLiteral("Update"), "new updater", 0755)
            .file(QStringLiteral("Fphx"), "new desk", 0755)
            .file(QStringLiteral("readme.txt"), "new readme")
            .file(QStringLiteral("database/fpbx.db"), "new template")
            .file(QStringLiteral("x/y/deep.txt"), "deep")
            .file(QStringLiteral("a.db"), "short name")
            .bytes(),
        name);

    QVERIFY(run());

    // The desk is closed only after unpacking has begun, and started again only after the closing
    // message; "finished" comes last.
    QCOMPARE(view_.events,
        QStringList({"status|正在解压文件。。。", "close desk", "stop", "gauge|100", "message|软件更新完毕！|提示|none",
            "start|" + prog("Fphx"), "finished"}));
    // Still the old text, so unpacking had filled temp/ without touching the program files.
    QCOMPARE(stateAtDeskClose_, QStringList {"old readme"});
    QCOMPARE(config().read(Settings::VersionSection, Settings::VersionKey, QString()), QStringLiteral("1.0.2"));
    QCOMPARE(ReadTestFile(prog("readme.txt")), QByteArray("new readme"));
    QCOMPARE(ReadTestFile(prog("database/fpbx.db")), QByteArray("new template"));
    QCOMPARE(ReadTestFile(prog("Fphx")), QByteArray("new desk"));
    // The 0755 mode given in the archive has to survive unpacking and installing, or the desk
    // could not be started.
    QVERIFY(QFileInfo(prog("Fphx")).isExecutable());
    QCOMPARE(ReadTestFile(prog("Update")), QByteArray("running updater"));
    // The updater cannot replace itself while it runs, so the new one waits in temp/.
    QCOMPARE(ReadTestFile(prog("temp/Update")), QByteArray("new updater"));
    QCOMPARE(ReadTestFile(prog("x/y/deep.txt")), QByteArray("deep"));
    QCOMPARE(ReadTestFile(prog("temp/x/y/deep.txt")), QByteArray("deep"));
    QCOMPARE(ReadTestFile(prog("temp/a.db")), QByteArray("short name"));
    QVERIFY(!QFileInfo::exists(prog("a.db")));
    // The downloaded archive must not stay in the program folder after a successful run.
    QVERIFY(!QFileInfo::exists(prog(name)));

    // The small signature first, then the package.
    const auto requests = server_->requests();
    // One version query, one signature and one package, without repeats.
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests[0].method, QByteArray("POST"));
    // The flag set in run() appears here, and the server parameter is sent even though it is
    // empty.
    QCOMPARE(requests[0].target, QByteArray("/svc/client.do?method=updateVersion&flag=16&server="));
    QCOMPARE(requests[1].target, "/files/" + name.toUtf8() + ".minisig");
    QCOMPARE(requests[2].target, "/files/" + name.toUtf8());
    QCOMPARE(requests[2].headers.value("accept"), QByteArray("text/html, */*"));
    QCOMPARE(requests[2].headers.value("user-agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));

    // The desk's next check finds nothing newer.
    QVERIFY(!CheckUpdate(config()).newer);
}

void TestUpdateProcedure::olderOfferInstallsLeftoversOnly()
{
    // Newer than the 1.0.2 offered below, so the offer must not be downloaded.
    config().write(Settings::VersionSection, Settings::VersionKey, QStringLiteral("1.0.3"));
    // Stands for files that an earlier run unpacked but did not install. Its text differs from the
    // package's, so the check below tells which of the two was installed.
    WriteTestFile(prog("temp/readme.txt"), "left over");
    publish(QStringLiteral("1.0.2"), ZipBuilder().file(QStringLiteral("readme.txt"), "from package").bytes());

    // Succeeds although nothing was downloaded. An older offer still installs what lies in temp/,
    // whereas an equal version ends the run, as the "already newest" row shows.
    QVERIFY(run());

    QCOMPARE(view_.events,
        QStringList({"close desk", "stop", "gauge|100", "message|软件更新完毕！|提示|none", "start|" + prog("Fphx"),
            "finished"}));
    QCOMPARE(ReadTestFile(prog("readme.txt")), QByteArray("left over"));
    // The version must not drop to the offered 1.0.2, since nothing of that package was installed.
    QCOMPARE(config().read(Settings::VersionSection, Settings::VersionKey, QString()), QStringLiteral("1.0.3"));
    // Only the version query: neither the signature nor the package was requested.
    QCOMPARE(server_->requests().size(), 1);
}

void TestUpdateProcedure::failureOutcomes_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("events");

    // Here the stop comes before the message, while the two rows below show the message first. The
    // lists are compared in order, so this difference is part of the test.
    QTest::newRow("no update URL") << "no url" << QStringList {"stop", "message|请先设置更新路径！|提示|error"};
    QTest::newRow("request refused") << "refused"
                                     << QStringList {"message|下载服务器超时，请稍后重试！|错误提示|error", "stop"};
    QTest::newRow("request HTTP error") << "http 500"
                                        << QStringList {"message|下载服务器超时，请稍后重试！|错误提示|error", "stop"};
    // An empty reply ends the run without a single event, unlike a reply that is present but
    // unusable.
    QTest::newRow("empty reply") << "empty" << QStringList {};
    QTest::newRow("HTML reply") << "html" << QStringList {FailedDownload} + StoppedAtZero;
    QTest::newRow("JSON array") << "array" << QStringList {FailedDownload} + StoppedAtZero;
    // The code is compared with its case, so "SUCCESS" is no success even with a newer version
    // beside it.
    QTest::newRow("SUCCESS in capitals") << "capitals" << QStringList {FailedDownload} + StoppedAtZero;
    QTest::newRow("already newest") << "same version"
                                    << QStringList {"status|软件已经是最新版本！", "gauge|0",
                                           "message|软件已经是最新版本！|提示|none", "stop"};
    QTest::newRow("package missing") << "404" << QStringList {FailedDownload} + StoppedAtZero;
    QTest::newRow("package download stalls") << "stall" << QStringList {FailedDownload} + StoppedAtZero;
    QTest::newRow("rar package") << "rar" << QStringList {FailedUnpack} + StoppedAtZero;
    QTest::newRow("tampered package") << "tampered" << QStringList {FailedCheck} + StoppedAtZero;
    QTest::newRow("signed by another key") << "other key" << QStringList {FailedCheck} + StoppedAtZero;
    QTest::newRow("signed for another version") << "other version" << QStringList {FailedCheck} + StoppedAtZero;
    QTest::newRow("no signature") << "no signature" << QStringList {FailedCheck} + StoppedAtZero;
    QTest::newRow("no public key set") << "no key" << QStringList {FailedCheck} + StoppedAtZero;
    // These two archives carry valid signatures, so the procedure gets as far as the unpacking
    // status before it fails.
    QTest::newRow("signed zip-slip archive") << "zip slip" << QStringList {"status|正在解压文件。。。", FailedUnpack};
    QTest::newRow("signed archive that is no ZIP")
        << "not zip" << QStringList {"status|正在解压文件。。。", FailedUnpack};
}

void TestUpdateProcedure::failureOutcomes()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, events);
    WriteTestFile(prog("readme.txt"), "old readme");
    const QByteArray package = ZipBuilder().file(QStringLiteral("readme.txt"), "new readme").bytes();
    LoopbackHttpServer::Response response;

    if (setup == "no url") {
        // This value counts as no address set. The run puts Settings::DefaultUpdateUrl in its
        // place, which is checked near the end of this function.
        config().write(Settings::ServerSection, Settings::UpdateUrlKey, QStringLiteral("100"));
    } else if (setup == "refused") {
        config().write(Settings::ServerSection, Settings::UpdateUrlKey,
            QStringLiteral("http://127.0.0.1:%1").arg(LoopbackHttpServer::RefusedPort()));
    } else if (setup == "http 500" || setup == "empty" || setup == "html" || setup == "array" || setup == "capitals") {
        // "http 500" and "empty" both send an empty body and differ only in the status, yet one
        // gives the timeout message and the other no event.
        response.status = setup == "http 500" ? 500 : 200;
        response.body = setup == "html" ? QByteArray("<html>down</html>")
            : setup == "array"          ? QByteArray(R"([{"code":"success","version":"1.0.2"}])")
            : setup == "capitals"       ? QByteArray(R"({"code":"SUCCESS","version":"1.0.2"})")
                                        : QByteArray();
        server_->setResponse("/svc/client.do", response);
    } else if (setup == "same version") {
        // Equal to the version that init() recorded, so the offer counts as already installed.
        publish(QStringLiteral("1.0.1"), package);
    } else if (setup == "404") {
        // Its signature is there (it is fetched first), the package is not.
        publish(QStringLiteral("1.0.2"), package, QStringLiteral("gone.zip"));
        response.status = 404;
        // Replaces the answer only after publish() has registered the good package; in the other
        // order publish() would put the good one back.
        server_->setResponse("/files/gone.zip", response);
    } else if (setup == "stall") {
        publish(QStringLiteral("1.0.2"), package);
        response.body = package;
        response.mode = Mode::Stall;
        // Part of the package arrives before the server goes silent, so the download fails midway
        // and not on connecting.
        response.stallAfterBytes = 10;
        server_->setResponse("/files/pkg.zip", response);
    } else if (setup == "rar") {
        // The body does not matter, because the file name alone decides.
        publish(QStringLiteral("1.0.2"), "Rar!", QStringLiteral("setup.rar"));
    } else if (setup == "tampered") {
        publish(QStringLiteral("1.0.2"), package);
        // The signature stays genuine and names the right key, so the package is fetched and only
        // the check of its contents can refuse it.
        response.body = package + "tail";
        server_->setResponse("/files/pkg.zip", response);
    } else if (setup == "other key") {
        publish(QStringLiteral("1.0.2"), package, QStringLiteral("pkg.zip"), QString(), &otherKey_);
    } else if (setup == "other version") {
        // Signed by the accepted key, but for 1.0.1 while the server offers 1.0.2. Without this
        // refusal, an old signed package could be offered as a new version.
        publish(QStringLiteral("1.0.2"), package, QStringLiteral("pkg.zip"), QStringLiteral("version:1.0.1"));
    } else if (setup == "no signature") {
        publish(QStringLiteral("1.0.2"), package);
        response.status = 404;
        server_->setResponse("/files/pkg.zip.minisig", response);
    } else if (setup == "no key") {
        publish(QStringLiteral("1.0.2"), package);
        config().write(Settings::ServerSection, Settings::UpdatePublicKeyKey, QString());
    } else if (setup == "zip slip") {
        // The harmless entry comes first on purpose: temp/readme.txt must be absent afterwards, so
        // the archive is refused as a whole and not just from the bad entry on.
        publish(QStringLiteral("1.0.2"),
            ZipBuilder()
                .file(QStringLiteral("readme.txt"), "new readme")
                .file(QStringLiteral("../escaped.txt"), "x")
                .bytes());
    } else if (setup == "not zip") {
        publish(QStringLiteral("1.0.2"), "not a zip at all");
    }

    QVERIFY(!run());

    // These checks hold for each row: whatever went wrong, the installed file and the recorded
    // version stay as they were and nothing is left in temp/ to be installed later.
    QCOMPARE(view_.events, events);
    QCOMPARE(ReadTestFile(prog("readme.txt")), QByteArray("old readme"));
    QVERIFY(!QFileInfo::exists(prog("temp/readme.txt")));
    QVERIFY(!QFileInfo::exists(dir_->filePath(QStringLiteral("../escaped.txt"))));
    QCOMPARE(config().read(Settings::VersionSection, Settings::VersionKey, QString()), QStringLiteral("1.0.1"));
    if (setup == "no url")
        QCOMPARE(config().read(Settings::ServerSection, Settings::UpdateUrlKey, QString()), Settings::DefaultUpdateUrl);
    if (setup == "rar")
        QCOMPARE(server_->requests().size(), 1);  // the name alone refuses it: nothing is downloaded
    // The tampered package was downloaded before it was refused, so no copy of it may remain in
    // the program folder.
    if (setup == "tampered" || setup == "other key" || setup == "other version")
        QVERIFY(!QFileInfo::exists(prog(QStringLiteral("pkg.zip"))));
    // A package that no key here could accept is never asked for.
    if (setup == "other key" || setup == "no signature" || setup == "no key")
        QVERIFY(!PackageShelf(*server_, key_).requestedPaths().contains(QStringLiteral("/files/pkg.zip")));
}

void TestUpdateProcedure::hostileReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("events");

    const QStringList failedDownload = QStringList {FailedDownload} + StoppedAtZero;
    const QByteArray url = "http://127.0.0.1:1/files/";
    // The parts are inserted without JSON escaping, so a row has to write its own escapes, and raw
    // bytes go through unchanged.
    const auto offer = [&](const QByteArray& version, const QByteArray& downloadUrl) {
        return R"({"code":"success","version":")" + version + R"(","downloadUrl":")" + downloadUrl + R"("})";
    };
    QTest::newRow("65 [") << QByteArray(65, '[') << failedDownload;
    // Deep enough to overflow the stack of a parser that recurses without a limit; the reply must
    // still end as an ordinary failed download.
    QTest::newRow("10,000 [") << QByteArray(10000, '[') << failedDownload;
    // Well-formed JSON, unlike the unclosed brackets above, and it contains neither a code nor a
    // version.
    QTest::newRow("objects nested 200 deep")
        << QByteArray(R"({"a":)").repeated(200) + "1" + QByteArray(200, '}') << failedDownload;
    // This row and the next two are valid JSON values that are not objects, so there is no field
    // to read.
    QTest::newRow("a number") << QByteArray("42") << failedDownload;
    QTest::newRow("null") << QByteArray("null") << failedDownload;
    QTest::newRow("a string") << QByteArray(R"("success")") << failedDownload;
    // The length is given because the data begins with a zero byte, where a plain C string would
    // end. The 7 covers the six bytes written and the literal's own closing zero.
    QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe{\x01\"", 7) << failedDownload;
    QTest::newRow("unterminated string") << QByteArray(R"({"code":"success","version":"1.0.2)") << failedDownload;
    // After decoding, the text goes on past the zero character. A comparison that stopped there
    // would see "success" and accept the reply.
    QTest::newRow("code with a NUL inside")
        << QByteArray(R"({"code":"success\u0000x","version":"1.0.2"})") << failedDownload;
    QTest::newRow("version not convertible") << offer("1.x.1", url + "pkg.zip") << failedDownload;
    QTest::newRow("version empty") << offer("", url + "pkg.zip") << failedDownload;
    // The version is a JSON number here and has to be refused, not converted to text.
    QTest::newRow("version not a text") << QByteArray(R"({"code":"success","version":102})") << failedDownload;
    // The last part is too large even for a signed 64-bit integer, so it must be refused and not
    // wrap around to some small number.
    QTest::newRow("version beyond any integer") << offer("1.0.99999999999999999999", url + "pkg.zip") << failedDownload;
    QTest::newRow("version of invalid UTF-8") << offer("\xff\xfe.\x80", url + "pkg.zip") << failedDownload;
    // The JSON escapes decode to single backslashes. The name is refused before anything is
    // fetched: an address that cannot be fetched gives FailedCheck, as in the last two rows, while
    // the bad names give FailedDownload.
    QTest::newRow("package name with backslashes") << offer("1.0.2", url + R"(..\\..\\escaped.zip)") << failedDownload;
    // With the extension the name has 304 characters, more than the 255 bytes that common Linux
    // file systems allow.
    QTest::newRow("package name too long") << offer("1.0.2", url + QByteArray(300, 'n') + ".zip") << failedDownload;
    QTest::newRow("package name with a control character") << offer("1.0.2", url + R"(a\u0001.zip)") << failedDownload;
    // An empty address contains no ".zip", so it ends like the rar package in the other table.
    QTest::newRow("no package URL") << offer("1.0.2", "") << QStringList {FailedUnpack} + StoppedAtZero;
    // The name ends in ".zip" and passes, so the refusal has to come from the protocol.
    QTest::newRow("package on another protocol")
        << offer("1.0.2", "file:///etc/hostname.zip") << QStringList {FailedCheck} + StoppedAtZero;
    QTest::newRow("package URL that is no URL")
        << offer("1.0.2", "http://[::1/x.zip") << QStringList {FailedCheck} + StoppedAtZero;
}

// Whatever the service answers ends in an outcome the operator knows, never
// with the text of an error inside the program.
void TestUpdateProcedure::hostileReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, events);
    WriteTestFile(prog("readme.txt"), "old readme");
    LoopbackHttpServer::Response response;
    response.body = reply;
    server_->setResponse("/svc/client.do", response);

    QVERIFY(!run());

    QCOMPARE(view_.events, events);
    QCOMPARE(ReadTestFile(prog("readme.txt")), QByteArray("old readme"));
    QCOMPARE(config().read(Settings::VersionSection, Settings::VersionKey, QString()), QStringLiteral("1.0.1"));
    // The exact listing shows that neither temp/ nor a partial download was left behind.
    QCOMPARE(
        QDir(prog()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"config.ini", "readme.txt"}));
    QVERIFY(!QFileInfo::exists(dir_->filePath(QStringLiteral("../escaped.zip"))));
}

// RecordingView takes the place of the window, so no QApplication or display is needed.
QTEST_GUILESS_MAIN(TestUpdateProcedure)
#include "tst_updateprocedure.moc"
