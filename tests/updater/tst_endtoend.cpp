#include "base/DeskInstance.h"
#include "base/IniFile.h"
#include "base/Settings.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ProgramFolderFixture.h"
#include "tests/support/TestFiles.h"
#include "tests/updater/TestPackages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool deskListening()
{
    QLocalSocket socket;
    socket.connectToServer(DeskInstance::ServerName());
    return socket.waitForConnected(200);
}

}  // namespace

// The whole update as an operator sees it, on a virtual X display: the desk
// finds a newer signed version, hands over to Update, Update installs it and
// starts the desk again, which then finds nothing newer.
class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void deskHandsOverAndComesBackUpdated();
    void deskWithoutAKeyOpensAndLogsTheOffer();

private:
    // Output of xdotool with the arguments; empty when it failed.
    QString xdotool(const QStringList& arguments) const;
    // Waits for a visible window with exactly this title; its id.
    QString waitForWindow(const QString& title, int timeoutMs) const;
    // Titles of the visible windows and the server's requests, for a failure's message.
    QByteArray scene(const LoopbackHttpServer& server) const;
    // Presses Return on the box, as an operator confirms it.
    void confirm(const QString& windowId) const;

    QProcess xvfb_;
    QString display_;
    QProcessEnvironment environment_;
};

void TestEndToEnd::initTestCase()
{
    for (int number = 90; number < 200 && display_.isEmpty(); ++number)
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) &&
            !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            display_ = QStringLiteral(":%1").arg(number);
    QVERIFY(!display_.isEmpty());
    xvfb_.start(QStringLiteral("Xvfb"),
        {display_, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24"),
            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QVERIFY2(xvfb_.waitForStarted(), "Xvfb is missing (package xvfb)");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists("/tmp/.X11-unix/X" + display_.mid(1)), 15000);

    // A user name of its own keeps the desk's local socket apart from any other desk.
    const QString user = QStringLiteral("fphx-e2e-%1").arg(QCoreApplication::applicationPid());
    qputenv("USER", user.toUtf8());
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert(QStringLiteral("DISPLAY"), display_);
    environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment_.insert(QStringLiteral("USER"), user);
}

void TestEndToEnd::cleanupTestCase()
{
    if (deskListening())
        DeskInstance::CloseRunningDesk(10000);
    xvfb_.terminate();
    xvfb_.waitForFinished(5000);
}

QString TestEndToEnd::xdotool(const QStringList& arguments) const
{
    QProcess process;
    process.setProcessEnvironment(environment_);
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString TestEndToEnd::waitForWindow(const QString& title, int timeoutMs) const
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        const QString found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
            QStringLiteral("--name"), QStringLiteral("^%1$").arg(title)});
        if (!found.isEmpty())
            return found.split(u'\n').constFirst();
        QTest::qWait(200);
    }
    return QString();
}

QByteArray TestEndToEnd::scene(const LoopbackHttpServer& server) const
{
    QStringList titles;
    const QString ids = xdotool(
        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral(".")});
    for (const QString& id : ids.split(u'\n', Qt::SkipEmptyParts))
        titles << xdotool({QStringLiteral("getwindowname"), id});
    QStringList requests;
    for (const auto& request : server.requests())
        requests << QString::fromUtf8(request.method + ' ' + request.target);
    return ("windows: " + titles.join(QStringLiteral(", ")) + "; requests: " + requests.join(QStringLiteral(", ")))
        .toUtf8();
}

void TestEndToEnd::confirm(const QString& windowId) const
{
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
}

void TestEndToEnd::deskHandsOverAndComesBackUpdated()
{
    const QString stage = qEnvironmentVariable("FPHX_STAGE_DIR");
    QTemporaryDir work;
    ProgramFolderFixture folder(ProgramFolderFixture::DefaultTaxNumber, true, false);
    const QString prog = folder.path();
    QVERIFY(QFile::copy(stage + "/Fphx", prog + "/Fphx"));
    QVERIFY(QFile::copy(stage + "/Update", prog + "/Update"));

    // The publisher's side: a key pair, a package, signed with scripts/sign-package.
    QProcess tool;
    tool.start(
        QStringLiteral("minisign"), {"-G", "-W", "-p", work.filePath("update.pub"), "-s", work.filePath("update.key")});
    QVERIFY(tool.waitForFinished(30000) && tool.exitCode() == 0);
    const QString publicKey =
        QString::fromLatin1(ReadTestFile(work.filePath("update.pub")).split('\n').value(1).trimmed());
    const QString package = work.filePath(QStringLiteral("fphx-1.0.2.zip"));
    // Programs whose bytes differ from the installed ones: trailing bytes do not change how they run.
    const QByteArray build = "\nFphx 1.0.2 build\n";
    QVERIFY(ZipBuilder()
                .file(QStringLiteral("Fphx"), ReadTestFile(stage + "/Fphx") + build, 0755)
                .file(QStringLiteral("Update"), ReadTestFile(stage + "/Update") + build, 0755)
                .file(QStringLiteral("readme.txt"), "Fphx 1.0.2")
                .write(package));
    tool.start(QStringLiteral("bash"),
        {qEnvironmentVariable("FPHX_SOURCE_DIR") + "/scripts/sign-package", package, QStringLiteral("1.0.2"),
            work.filePath("update.key")});
    QVERIFY(tool.waitForFinished(30000));
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());

    LoopbackHttpServer server;
    LoopbackHttpServer::Response file;
    file.body = ReadTestFile(package);
    server.setResponse("/files/fphx-1.0.2.zip", file);
    file.body = ReadTestFile(package + ".minisig");
    server.setResponse("/files/fphx-1.0.2.zip.minisig", file);
    server.setJson("/client.do",
        QStringLiteral(R"({"code":"success","version":"1.0.2","downloadUrl":"%1/files/fphx-1.0.2.zip"})")
            .arg(server.baseUrl())
            .toUtf8());
    const IniFile config = folder.config();
    config.write(Settings::ServerSection, Settings::UpdateUrlKey, server.baseUrl());
    config.write(Settings::ServerSection, Settings::UpdatePublicKeyKey, publicKey);
    config.write(Settings::VersionSection, Settings::VersionKey, QStringLiteral("1.0.1"));

    // The desk finds 1.0.2 and says so; the operator confirms and the desk ends.
    QProcess desk;
    desk.setProcessEnvironment(environment_);
    // Update and the restarted desk inherit these; a pipe that closes with the
    // first desk would end them at their first line of output.
    desk.setStandardOutputFile(QProcess::nullDevice());
    desk.setStandardErrorFile(QProcess::nullDevice());
    desk.start(prog + "/Fphx", {});
    QVERIFY(desk.waitForStarted());
    const QString handOver = waitForWindow(QStringLiteral("提示"), 30000);
    QVERIFY2(!handOver.isEmpty(), scene(server).constData());
    confirm(handOver);
    QVERIFY(desk.waitForFinished(15000));
    QCOMPARE(desk.exitCode(), 0);

    // Update installs, then reports it; the version is recorded before the box shows.
    const QString done = waitForWindow(QStringLiteral("提示"), 60000);
    QVERIFY2(!done.isEmpty(), scene(server).constData());
    QCOMPARE(config.read(Settings::VersionSection, Settings::VersionKey, QString()), QStringLiteral("1.0.2"));
    QCOMPARE(ReadTestFile(prog + "/readme.txt"), QByteArray("Fphx 1.0.2"));
    QVERIFY(ReadTestFile(prog + "/Fphx").endsWith(build));
    QVERIFY(QFileInfo(prog + "/Fphx").isExecutable());
    QVERIFY(QFileInfo::exists(prog + "/temp/Update"));
    QVERIFY(!ReadTestFile(prog + "/Update").endsWith(build));
    confirm(done);

    // The desk starts again, asks once more and opens its main window without a word.
    QTRY_VERIFY_WITH_TIMEOUT(deskListening(), 30000);
    QVERIFY(!waitForWindow(QStringLiteral("电子发票核销"), 15000).isEmpty());
    QVERIFY(waitForWindow(QStringLiteral("提示"), 2000).isEmpty());
    const auto requests = server.requests();
    QStringList targets;
    for (const auto& request : requests)
        targets << QString::fromUtf8(request.method + ' ' + request.path);
    QCOMPARE(targets,
        QStringList({"POST /client.do", "POST /client.do", "GET /files/fphx-1.0.2.zip.minisig",
            "GET /files/fphx-1.0.2.zip", "POST /client.do"}));
    // The updater waiting in temp/ was put in place by the desk's start.
    QVERIFY(!QFileInfo::exists(prog + "/temp/Update"));
    QVERIFY(QFileInfo(prog + "/Update").isExecutable());
    QVERIFY(ReadTestFile(prog + "/Update").endsWith(build));

    QVERIFY(DeskInstance::CloseRunningDesk(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!deskListening(), 10000);
}

void TestEndToEnd::deskWithoutAKeyOpensAndLogsTheOffer()
{
    const QString stage = qEnvironmentVariable("FPHX_STAGE_DIR");
    ProgramFolderFixture folder(ProgramFolderFixture::DefaultTaxNumber, true, false);
    const QString prog = folder.path();
    QVERIFY(QFile::copy(stage + "/Fphx", prog + "/Fphx"));
    // An updater that only leaves a trace when it is started.
    const QString started = prog + "/updater-started";
    WriteTestFile(prog + "/Update", "#!/bin/sh\ntouch '" + started.toUtf8() + "'\n");
    QFile(prog + "/Update").setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    LoopbackHttpServer server;
    server.setJson("/client.do",
        QStringLiteral(R"({"code":"success","version":"1.0.2","downloadUrl":"%1/files/fphx-1.0.2.zip"})")
            .arg(server.baseUrl())
            .toUtf8());
    const IniFile config = folder.config();
    config.write(Settings::ServerSection, Settings::UpdateUrlKey, server.baseUrl());
    config.write(Settings::ServerSection, Settings::UpdatePublicKeyKey, QString());
    config.write(Settings::VersionSection, Settings::VersionKey, QStringLiteral("1.0.1"));

    QProcess desk;
    desk.setProcessEnvironment(environment_);
    desk.setStandardOutputFile(QProcess::nullDevice());
    desk.setStandardErrorFile(QProcess::nullDevice());
    desk.start(prog + "/Fphx", {});
    QVERIFY(desk.waitForStarted());

    // The desk opens without a word and says in its log why it did not update.
    QVERIFY2(!waitForWindow(QStringLiteral("电子发票核销"), 30000).isEmpty(), scene(server).constData());
    QVERIFY(waitForWindow(QStringLiteral("提示"), 2000).isEmpty());
    QVERIFY(!QFileInfo::exists(started));
    QCOMPARE(server.requests().size(), 1);
    QByteArray log;
    for (const QFileInfo& day : QDir(prog + "/log").entryInfoList(QDir::Files))
        log += ReadTestFile(day.filePath());
    QVERIFY2(log.contains("1.0.2") && log.contains("updatePublicKey"), log.constData());

    QVERIFY(DeskInstance::CloseRunningDesk(10000));
    QVERIFY(desk.waitForFinished(10000));
    QVERIFY(!QFileInfo::exists(started));
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
