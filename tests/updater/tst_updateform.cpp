/*
 * Drives the updater's window through CreateUpdateForm, the entry that takes the desk name and the
 * flag as arguments. Bad arguments give no form, flag 0 gives a form that has already failed, and
 * another number starts a worker that talks to a loopback server. FakeDialogs collects the message
 * boxes and the desk callbacks only write to deskActions_, so no real desk is closed or started.
 * Tests with a worker wait for workerEnded before they look at the results.
 */
#include "base/IniFile.h"
#include "base/Settings.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/updater/TestPackages.h"
#include "updater/RunUpdater.h"
#include "updater/TUpdateForm.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The updater's window, its arguments and its worker thread.
class TestUpdateForm : public QObject {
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
    IniFile config() const { return IniFile(dir_->filePath(QStringLiteral("config.ini"))); }
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<LoopbackHttpServer> server_;
    std::unique_ptr<FakeDialogs> dialogs_;
    // What the updater asked of the desk, in order: "close", or "start" with the program's path.
    QStringList deskActions_;
};

void TestUpdateForm::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    server_ = std::make_unique<LoopbackHttpServer>();
    dialogs_ = std::make_unique<FakeDialogs>();
    deskActions_.clear();
    // Points the updater at this test's own server. No version and no public key are written, so a
    // test that installs a package has to add the key itself.
    config().write(Settings::ServerSection, Settings::UpdateUrlKey, server_->baseUrl());
}

void TestUpdateForm::cleanup()
{
    dialogs_.reset();
    server_.reset();
}

UpdateProcedure::Context TestUpdateForm::context()
{
    // The desk name and the flag are left unset here, because CreateUpdateForm takes them from its
    // arguments.
    UpdateProcedure::Context context;
    context.programFolder = dir_->path();
    context.desk.closeRunningDesk = [this] { deskActions_ << QStringLiteral("close"); };
    context.desk.startDesk = [this](const QString& path) { deskActions_ << "start " + path; };
    return context;
}

void TestUpdateForm::refusesToStartAlone_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("none") << QStringList{};
    QTest::newRow("desk name only") << QStringList{"Fphx"};
    // An empty flag counts as a missing one and gets the same box as no arguments, not the number
    // error of the next test.
    QTest::newRow("empty flag") << QStringList{"Fphx", ""};
}

void TestUpdateForm::refusesToStartAlone()
{
    QFETCH(QStringList, arguments);
    QVERIFY(!CreateUpdateForm(arguments, context()));
    QCOMPARE(dialogs_->messageTexts(), QStringList{"不能单独启动"});
    QCOMPARE(dialogs_->lastMessage()->caption, QStringLiteral("提示"));
    QCOMPARE(dialogs_->lastMessage()->icon, QMessageBox::Critical);
    // No window exists yet at this point, so the box has no owner.
    QVERIFY(!dialogs_->lastMessage()->owner);
    QCOMPARE(server_->requests().size(), 0);
}

void TestUpdateForm::flagNotANumberShowsTheErrorBox()
{
    QVERIFY(!CreateUpdateForm({"Fphx", "abc"}, context()));
    QCOMPARE(dialogs_->messageTexts(), QStringList{"'abc' is not a valid integer value"});
    QCOMPARE(dialogs_->lastMessage()->caption, UpdaterTitle);
    QCOMPARE(server_->requests().size(), 0);
}

void TestUpdateForm::flagZeroStopsAtOnce()
{
    // The failure box is already recorded when this call returns, as the checks follow without an
    // event loop. Unlike the refusals above, the form exists and owns the box.
    const auto form = CreateUpdateForm({"Fphx", "0"}, context());
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QStringLiteral("在线更新"));
    QCOMPARE(form->size(), QSize(471, 104));
    QCOMPARE(dialogs_->messageTexts(), QStringList{"更新失败！"});
    QCOMPARE(dialogs_->lastMessage()->caption, QStringLiteral("提示"));
    QCOMPARE(dialogs_->lastMessage()->icon, QMessageBox::Critical);
    QCOMPARE(dialogs_->lastMessage()->owner.data(), form.get());
    QCOMPARE(form->Label1->text(), QStringLiteral("更新失败！"));
    QVERIFY(!form->Timer1->isActive());
    QCOMPARE(form->CGauge1->value(), 0);
    QVERIFY(!form->workerBusy());
    QCOMPARE(server_->requests().size(), 0);
}

void TestUpdateForm::gaugeWrapsFrom100To1()
{
    // With flag 0 no worker runs and the timer is stopped, so only the ticks sent below move the
    // gauge.
    const auto form = CreateUpdateForm({"Fphx", "0"}, context());
    QCOMPARE(form->Timer1->interval(), 1000);
    QList<int> seen;
    // Ten ticks lead from 10 to 100. The next one starts over at 1, ten more steps reach 91 and
    // then 100, since 101 is capped, and the last two give 1 and 11: 23 ticks in all.
    for (int tick = 0; tick < 23; ++tick) {
        // Emits the timer's signal directly, so the slot has run before the value is read and no
        // tick costs a real second.
        QMetaObject::invokeMethod(form->Timer1, "timeout", Qt::DirectConnection);
        seen << form->CGauge1->value();
    }
    QCOMPARE(seen, QList<int>({10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 1, 11, 21, 31, 41, 51, 61, 71, 81, 91,
                               100, 1, 11}));
}

void TestUpdateForm::flagIsSentAsANumber()
{
    // config.ini holds no version here; 1.0.1 then counts as nothing newer, while the 1.0.2
    // offered in the next test does.
    server_->setJson("/client.do", R"({"code":"success","version":"1.0.1"})");
    // The leading zero must not make the flag octal: "016" is sent as 16, not 14.
    const auto form = CreateUpdateForm({"Fphx", "016"}, context());
    // Attached right after creation, since a signal emitted earlier would be missed and wait()
    // would run out its 20 seconds.
    QSignalSpy ended(form.get(), &TUpdateForm::workerEnded);
    QVERIFY(form->Timer1->isActive());
    QVERIFY(ended.wait(20000));

    QCOMPARE(server_->requests().value(0).target, QByteArray("/client.do?method=updateVersion&flag=16&server="));
    QCOMPARE(dialogs_->messageTexts(), QStringList{"软件已经是最新版本！"});
    QCOMPARE(dialogs_->lastMessage()->owner.data(), form.get());
    QCOMPARE(form->Label1->text(), QStringLiteral("软件已经是最新版本！"));
    QVERIFY(!form->Timer1->isActive());
    QCOMPARE(form->CGauge1->value(), 0);
}

void TestUpdateForm::workerInstallsAndClosesTheWindow()
{
    MinisignKey key;
    QVERIFY(key.valid());
    config().write(Settings::ServerSection, Settings::UpdatePublicKeyKey, key.publicKey());
    QTemporaryDir published;
    const QString package = published.filePath(QStringLiteral("pkg.zip"));
    QVERIFY(ZipBuilder().file(QStringLiteral("readme.txt"), "new readme").write(package));
    // The trusted comment has to name the version the server offers below, or the package is
    // refused.
    const QByteArray signature = key.sign(package, QStringLiteral("version:1.0.2"));
    QFile packageFile(package);
    QVERIFY(packageFile.open(QIODevice::ReadOnly));
    LoopbackHttpServer::Response file;
    file.body = packageFile.readAll();
    server_->setResponse("/files/pkg.zip", file);
    file.body = signature;
    server_->setResponse("/files/pkg.zip.minisig", file);
    server_->setJson("/client.do", QStringLiteral(R"({"code":"success","version":"1.0.2","downloadUrl":"%1/files/pkg.zip"})")
                                       .arg(server_->baseUrl())
                                       .toUtf8());

    const auto form = CreateUpdateForm({"Fphx", "16"}, context());
    // Without this the window would be invisible from the start and the check that it closes would
    // prove nothing.
    form->show();
    QSignalSpy ended(form.get(), &TUpdateForm::workerEnded);
    QVERIFY(ended.wait(20000));
    // Polls, because the window may close only after workerEnded has been delivered.
    QTRY_VERIFY(!form->isVisible());

    QCOMPARE(dialogs_->messageTexts(), QStringList{"软件更新完毕！"});
    QCOMPARE(dialogs_->lastMessage()->owner.data(), form.get());
    QCOMPARE(form->CGauge1->value(), 100);
    QVERIFY(!form->Timer1->isActive());
    // The order matters: the running desk is closed before the new one is started from the program
    // folder.
    QCOMPARE(deskActions_, QStringList({"close", "start " + dir_->filePath(QStringLiteral("Fphx"))}));
    QCOMPARE(config().read(Settings::VersionSection, Settings::VersionKey, QString()), QStringLiteral("1.0.2"));
    QFile readme(dir_->filePath(QStringLiteral("readme.txt")));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    QCOMPARE(readme.readAll(), QByteArray("new readme"));
}

// The form is a widget and needs a QApplication, which the guiless main does not create.
QTEST_MAIN(TestUpdateForm)
#include "tst_updateform.moc"
