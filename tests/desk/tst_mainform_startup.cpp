#include "base/ProgramContext.h"
#include "base/Settings.h"
#include "app/RunDesk.h"
#include "desk/TAddBxrForm.h"
#include "tests/desk/DeskFixture.h"

#include <QPushButton>
#include <QTest>

#include <stdexcept>

// What the main window's creation does besides its controls, and how the
// keyboard behaves around the desk's own windows.
class TestMainFormStartup : public QObject {
    Q_OBJECT
private slots:
    void creationPerformsTheStartupDuties();
    void unreadableReimburserFileStopsTheCreation();
    void dialogsKeepTheirKeyboardWhileScanning();
    void recordsWindowThatCannotOpen();
};

void TestMainFormStartup::creationPerformsTheStartupDuties()
{
    DeskFixture desk;
    QVERIFY(QDir(desk.folder.path()).mkpath(QStringLiteral("temp")));
    QFile waiting(desk.folder.filePath(QStringLiteral("temp/") + UpdaterFileName));
    QVERIFY(waiting.open(QIODevice::WriteOnly));
    waiting.write("new updater");
    waiting.close();

    desk.form = CreateDeskWindow(desk.folder.context());
    const IniFile config = desk.folder.config();
    QCOMPARE(config.read(Settings::ServerSection, Settings::UpdateUrlKey, QString()), Settings::DefaultUpdateUrl);
    QCOMPARE(config.read(Settings::VersionSection, Settings::VersionKey, QString()), Settings::DefaultVersion);
    QVERIFY(!QFile::exists(waiting.fileName()));
    QFile placed(desk.folder.filePath(UpdaterFileName));
    QVERIFY(placed.open(QIODevice::ReadOnly));
    QCOMPARE(placed.readAll(), QByteArray("new updater"));
    // Not shown yet: nothing hooked, nothing counted.
    QVERIFY(!desk.form->isHooked());
    QCOMPARE(desk.form->palette().color(QPalette::Window), DeskLook::WindowColour);
}

void TestMainFormStartup::unreadableReimburserFileStopsTheCreation()
{
    DeskFixture desk({}, false);
    QVERIFY(QDir().mkdir(desk.folder.companyFolder() + QStringLiteral("/bxr.txt")));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, TMainForm(desk.folder.context()));
}

void TestMainFormStartup::dialogsKeepTheirKeyboardWhileScanning()
{
    DeskFixture desk;
    TMainForm& form = desk.open();
    QVERIFY(form.isHooked());
    // A window of its own owned by the main window, such as a message box.
    TAddBxrForm dialog(&form);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    dialog.Edit1->setFocus();
    QTest::keyClicks(dialog.Edit1, QStringLiteral("ab12"));
    DeskKeys::type(DeskKeys::windowOf(&dialog), QStringLiteral("3"));
    QCOMPARE(dialog.Edit1->text(), QStringLiteral("ab123"));
    QCOMPARE(form.DataEdit->toPlainText(), QString());
    QCOMPARE(form.ScanBuffer, QString());
}

void TestMainFormStartup::recordsWindowThatCannotOpen()
{
    DeskFixture desk;
    TMainForm& form = desk.open();
    QVERIFY(QFile::remove(desk.folder.databasePath()));
    desk.dialogs.clear();
    form.Label_resultClick();
    // The reason is shown; scanning goes on.
    QVERIFY(!desk.dialogs.calls.isEmpty());
    QCOMPARE(desk.dialogs.calls[0].kind, QStringLiteral("message"));
    QVERIFY(form.isHooked());
    QCOMPARE(form.Label_num->text(), QStringLiteral("0"));
}

QTEST_MAIN(TestMainFormStartup)
#include "tst_mainform_startup.moc"
