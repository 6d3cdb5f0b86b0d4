/*
 * Runs CheckUpdate() against a loopback HTTP server and a temporary program folder, then compares
 * its verdict, the requests that arrived and the settings it left behind. Each test row gets a new
 * folder and server from init(). A test first points the settings at the server and sets the
 * reply, then runs the check, because the request is answered while CheckUpdate() is still waiting
 * for it.
 */
#include "base/ProgramPlaces.h"
#include "base/Settings.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ProgramFolderFixture.h"
#include "tests/support/TestFiles.h"
#include "update/CheckUpdate.h"
#include "update/UpdateKey.h"
#include "update/UpdateService.h"

#include <QTest>

namespace {

// pointAt() supplies the "/svc" and the check appends "/client.do" and its query; the server looks
// answers up without the query, so this path matches.
const QByteArray ServicePath = "/svc/client.do";
// A key in minisign's form: "Ed", a key id and 32 key bytes, in base64.
const QString WellFormedKey = QStringLiteral("RWQBAgMEBQYHCGRlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKD");

// The version is pasted in as it is, so it must need no JSON escaping.
QByteArray successReply(const QByteArray& version)
{
    return R"({"code":"success","version":")" + version + R"(","downloadUrl":"http://127.0.0.1:1/p.zip"})";
}

}  // namespace

// The desk's silent check against a real HTTP server on loopback.
class TestCheckUpdate : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // QtTest pairs slots by name: the one ending in _data supplies the rows, and the other runs
    // once for each row.
    void unsetUrlIsWrittenAndNothingAsked_data();
    void unsetUrlIsWrittenAndNothingAsked();
    void requestUrlIsBuiltAsItStands();
    void missingVersionIsWrittenBack();
    void presentVersionIsKept();
    void reply_data();
    void reply();
    void refusedConnectionIsNoUpdate();
    void keyDecidesTheHandOver_data();
    void keyDecidesTheHandOver();
    void builtInKeyStandsInForAnUnsetOne();
    void silentServerIsNoUpdate();

private:
    void pointAt(const LoopbackHttpServer& server);
    std::unique_ptr<ProgramFolderFixture> folder_;
    std::unique_ptr<LoopbackHttpServer> server_;
};

void TestCheckUpdate::init()
{
    // The two false flags leave out the template database and the company folder, since these
    // tests work on the settings alone.
    folder_ = std::make_unique<ProgramFolderFixture>(ProgramFolderFixture::DefaultTaxNumber, false, false);
    server_ = std::make_unique<LoopbackHttpServer>();
}

void TestCheckUpdate::cleanup()
{
    server_.reset();
    folder_.reset();
}

void TestCheckUpdate::pointAt(const LoopbackHttpServer& server)
{
    folder_->config().write(Settings::ServerSection, Settings::UpdateUrlKey, server.baseUrl() + QStringLiteral("/svc"));
}

void TestCheckUpdate::unsetUrlIsWrittenAndNothingAsked_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("packaged");  // the package manager updates this program folder
    QTest::addColumn<QString>("written");
    // Six rows: three ways of being unset, each for a plain copy and a packaged install. A copy
    // ends with the default address, a package with an empty one, even where the key was missing
    // before.
    for (const bool packaged : {false, true}) {
        const QString written = packaged ? QString() : Settings::DefaultUpdateUrl;
        const char* installed = packaged ? "package" : "copy";
        QTest::addRow("%s: missing", installed) << QString() << packaged << written;
        QTest::addRow("%s: sentinel 100", installed) << QStringLiteral("100") << packaged << written;
        QTest::addRow("%s: empty", installed) << QStringLiteral("") << packaged << written;
    }
}

void TestCheckUpdate::unsetUrlIsWrittenAndNothingAsked()
{
    QFETCH(QString, value);
    QFETCH(bool, packaged);
    QFETCH(QString, written);
    // Null leaves the key out of the settings, while the empty text is written as an empty value;
    // these are separate rows.
    if (!value.isNull())
        folder_->config().write(Settings::ServerSection, Settings::UpdateUrlKey, value);
    // The presence of this file marks the folder as packaged; it is written empty.
    if (packaged)
        WriteTestFile(folder_->filePath(LayoutFileName), "");

    QVERIFY(!CheckUpdate(folder_->config()).newer);

    // The fallback "absent" tells a missing key from an empty one, which the packaged rows depend
    // on.
    QCOMPARE(
        folder_->config().read(Settings::ServerSection, Settings::UpdateUrlKey, QStringLiteral("absent")), written);
    // The check stopped before the version step: no request was prepared.
    QCOMPARE(folder_->config().read(Settings::VersionSection, Settings::VersionKey, QStringLiteral("absent")),
        QStringLiteral("absent"));
    if (packaged) {
        // The next start finds the same: a packaged install stays without an address.
        QVERIFY(!CheckUpdate(folder_->config()).newer);
        QCOMPARE(folder_->config().read(Settings::ServerSection, Settings::UpdateUrlKey, QStringLiteral("absent")),
            QString());
        QCOMPARE(folder_->config().read(Settings::VersionSection, Settings::VersionKey, QStringLiteral("absent")),
            QStringLiteral("absent"));
    }
}

void TestCheckUpdate::requestUrlIsBuiltAsItStands()
{
    // First the bare text, where the blank stays as it is; below, the same values as they arrive
    // at the server.
    QCOMPARE(UpdateRequestUrl(QStringLiteral("http://h/x"), QStringLiteral("16"), QStringLiteral("a&b c")),
        QStringLiteral("http://h/x/client.do?method=updateVersion&flag=16&server=a&b c"));

    pointAt(*server_);
    folder_->config().write(Settings::ServerSection, Settings::ServerKey, QStringLiteral("a&b c"));
    server_->setJson(ServicePath, successReply("1.0.1"));

    CheckUpdate(folder_->config());

    const auto requests = server_->requests();
    // Has to come before requests[0]: a failed comparison leaves the test, so an empty list is
    // never indexed.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, QByteArray("POST"));
    // The blank has to be escaped to travel in a request line; the "&" goes as it stands.
    QCOMPARE(requests[0].target, QByteArray("/svc/client.do?method=updateVersion&flag=16&server=a&b%20c"));
    QCOMPARE(requests[0].body, QByteArray());
}

void TestCheckUpdate::missingVersionIsWrittenBack()
{
    pointAt(*server_);
    server_->setJson(ServicePath, successReply("1.0.2"));

    QVERIFY(CheckUpdate(folder_->config()).newer);

    // The value written is the 1.0.1 used when Version is missing, not the 1.0.2 on offer. The
    // refused connection below leaves the same value without any reply.
    QCOMPARE(
        folder_->config().read(Settings::VersionSection, Settings::VersionKey, QString()), QStringLiteral("1.0.1"));
}

void TestCheckUpdate::presentVersionIsKept()
{
    pointAt(*server_);
    // Chosen to differ from the 1.0.1 written for a missing key: were the stored version replaced,
    // the offered 1.0.2 would count as newer.
    folder_->config().write(Settings::VersionSection, Settings::VersionKey, QStringLiteral("1.0.2"));
    server_->setJson(ServicePath, successReply("1.0.2"));

    QVERIFY(!CheckUpdate(folder_->config()).newer);

    QCOMPARE(
        folder_->config().read(Settings::VersionSection, Settings::VersionKey, QString()), QStringLiteral("1.0.2"));
}

void TestCheckUpdate::reply_data()
{
    QTest::addColumn<QString>("installed");  // a null text leaves Version unset
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("newer");

    // With Version unset the check compares against 1.0.1, so an offer of 1.0.2 is newer and 1.0.1
    // is not.
    const QString unset;
    QTest::newRow("newer offered") << unset << 200 << successReply("1.0.2") << true;
    QTest::newRow("same version") << unset << 200 << successReply("1.0.1") << false;
    QTest::newRow("older version") << "1.0.3" << 200 << successReply("1.0.2") << false;
    // The empty text is not null, so an empty Version is stored, and then even an offer that is no
    // version number counts as newer.
    QTest::newRow("empty Version takes anything") << "" << 200 << successReply("rubbish") << true;
    QTest::newRow("version without patch") << unset << 200 << successReply("1.0") << false;
    QTest::newRow("version not a number") << unset << 200 << successReply("1.x.1") << false;
    QTest::newRow("version missing") << unset << 200 << QByteArray(R"({"code":"success"})") << false;
    QTest::newRow("version not a text") << unset << 200 << QByteArray(R"({"code":"success","version":2})") << false;
    // In the rows offering 9.9.9 the version would win over 1.0.1, so a false verdict comes from
    // the defect the row is named after.
    QTest::newRow("SUCCESS in capitals") << unset << 200 << QByteArray(R"({"code":"SUCCESS","version":"9.9.9"})")
                                         << false;
    QTest::newRow("code missing") << unset << 200 << QByteArray(R"({"version":"9.9.9"})") << false;
    QTest::newRow("empty body") << unset << 200 << QByteArray() << false;
    QTest::newRow("HTML page") << unset << 200 << QByteArray("<html><body>maintenance</body></html>") << false;
    QTest::newRow("JSON array") << unset << 200 << QByteArray(R"([{"code":"success","version":"9.9.9"}])") << false;
    QTest::newRow("text after the object")
        << unset << 200 << QByteArray(R"({"code":"success","version":"9.9.9"} trailing)") << false;
    // The body is a valid offer; the status alone has to turn it down.
    QTest::newRow("HTTP error status") << unset << 500 << successReply("9.9.9") << false;
    QTest::newRow("65 [") << unset << 200 << QByteArray(65, '[') << false;
    QTest::newRow("code with a NUL inside")
        << unset << 200 << QByteArray(R"({"code":"success\u0000x","version":"9.9.9"})") << false;
    // Well-formed JSON with a pad of 4 << 20 = 4,194,304 bytes, so only its size speaks against
    // it.
    QTest::newRow("huge reply") << unset << 200
                                << QByteArray(R"({"code":"success","version":"9.9.9","pad":")") +
            QByteArray(4 << 20, 'x') + "\"}"
                                << false;
}

void TestCheckUpdate::reply()
{
    QFETCH(QString, installed);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, newer);
    pointAt(*server_);
    if (!installed.isNull())
        folder_->config().write(Settings::VersionSection, Settings::VersionKey, installed);
    LoopbackHttpServer::Response response;
    response.status = status;
    response.body = body;
    server_->setResponse(ServicePath, response);

    QCOMPARE(CheckUpdate(folder_->config()).newer, newer);
    // Shows that the verdict came after asking the server, not from an early stop, and that no row
    // leads to a second request.
    QCOMPARE(server_->requests().size(), 1);
}

void TestCheckUpdate::refusedConnectionIsNoUpdate()
{
    folder_->config().write(Settings::ServerSection, Settings::UpdateUrlKey,
        QStringLiteral("http://127.0.0.1:%1").arg(LoopbackHttpServer::RefusedPort()));
    QVERIFY(!CheckUpdate(folder_->config()).newer);
    // Version is filled in although no reply came, so that step does not depend on the server.
    QCOMPARE(
        folder_->config().read(Settings::VersionSection, Settings::VersionKey, QString()), QStringLiteral("1.0.1"));
}

void TestCheckUpdate::silentServerIsNoUpdate()
{
    pointAt(*server_);
    LoopbackHttpServer::Response silent;
    silent.mode = LoopbackHttpServer::Response::Mode::NeverAnswer;
    server_->setResponse(ServicePath, silent);

    // Returns at all only because the request has an overall time-out.
    QVERIFY(!CheckUpdate(folder_->config()).newer);
    // The server records a request even when it stays silent: it did arrive, and the time-out did
    // not lead to another try.
    QCOMPARE(server_->requests().size(), 1);
}

void TestCheckUpdate::keyDecidesTheHandOver_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("handOver");
    QTest::newRow("key set") << WellFormedKey << true;
    QTest::newRow("key set with blanks around") << " " + WellFormedKey + " " << true;
    QTest::newRow("no key") << QString() << false;
    // 40 base64 characters still decode, but to 30 bytes, fewer than the 32 key bytes alone.
    QTest::newRow("key cut short") << WellFormedKey.left(40) << false;
    QTest::newRow("not base64") << QStringLiteral("not a key at all") << false;
}

void TestCheckUpdate::keyDecidesTheHandOver()
{
    QFETCH(QString, key);
    QFETCH(bool, handOver);
    pointAt(*server_);
    // The "no key" row writes a null text here, which has to count as having no key.
    folder_->config().write(Settings::ServerSection, Settings::UpdatePublicKeyKey, key);
    server_->setJson(ServicePath, successReply("1.0.2"));

    const UpdateCheck check = CheckUpdate(folder_->config());

    // The key has no say in whether an update is found: all rows report 1.0.2 as newer than the
    // 1.0.1 assumed for a missing Version. It only decides between handOver() and unverifiable(),
    // which are opposites here.
    QVERIFY(check.newer);
    QCOMPARE(check.offeredVersion, QStringLiteral("1.0.2"));
    QCOMPARE(check.handOver(), handOver);
    QCOMPARE(check.unverifiable(), !handOver);
}

void TestCheckUpdate::builtInKeyStandsInForAnUnsetOne()
{
    const IniFile config = folder_->config();
    // Nothing is stored yet, so the built-in key passed as second argument comes back.
    QCOMPARE(UpdatePublicKey(config, WellFormedKey), WellFormedKey);
    config.write(Settings::ServerSection, Settings::UpdatePublicKeyKey, QStringLiteral("from config"));
    // A stored value wins over the built-in key and is returned as written; "from config" is no
    // well-formed key, so the form is not checked at this point.
    QCOMPARE(UpdatePublicKey(config, WellFormedKey), QStringLiteral("from config"));
    config.write(Settings::ServerSection, Settings::UpdatePublicKeyKey, QString());
    // With neither a stored nor a built-in key the result is empty.
    QCOMPARE(UpdatePublicKey(config, QString()), QString());
}

// Runs the tests with a core application, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCheckUpdate)
#include "tst_checkupdate.moc"
