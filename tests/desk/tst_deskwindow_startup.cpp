#include "app/RunDesk.h"
#include "base/AppError.h"
#include "base/ProgramContext.h"
#include "base/Settings.h"
#include "desk/AddReimburserDialog.h"
#include "tests/desk/DeskFixture.h"

#include <QPushButton>
#include <QTest>

// What the main window's creation does besides its controls, and how the
// keyboard behaves around the desk's own windows.
class TestDeskWindowStartup : public QObject {
    Q_OBJECT
private slots:
    void creationPerformsTheStartupDuties();
    void unreadableReimburserFileStopsTheCreation();
    void dialogsKeepTheirKeyboardWhileScanning();
    void recordsWindowThatCannotOpen();
};

void TestDeskWindowStartup::creationPerformsTheStartupDuties()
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
    QVERIFY(!desk.capturingKeys());
    QCOMPARE(desk.form->palette().color(QPalette::Window), DeskLook::WindowColour);
}

void TestDeskWindowStartup::unreadableReimburserFileStopsTheCreation()
{
    DeskFixture desk({}, false);
    QVERIFY(QDir().mkdir(desk.folder.companyFolder() + QStringLiteral("/bxr.txt")));
    QVERIFY_THROWS_EXCEPTION(FileError, CreateDeskWindow(desk.folder.context()));
}

void TestDeskWindowStartup::dialogsKeepTheirKeyboardWhileScanning()
{
    DeskFixture desk;
    DeskWindow& form = desk.open();
    QVERIFY(desk.capturingKeys());
    // A window of its own owned by the main window, such as a message box.
    AddReimburserDialog dialog(&form);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    auto* nameEdit = dialog.findChild<QLineEdit*>(QStringLiteral("nameEdit"));
    nameEdit->setFocus();
    QTest::keyClicks(nameEdit, QStringLiteral("ab12"));
    DeskKeys::type(DeskKeys::windowOf(&dialog), QStringLiteral("3"));
    // Held back until their pace tells they are a person's.
    QTRY_COMPARE(nameEdit->text(), QStringLiteral("ab123"));
    QCOMPARE(desk.pendingScanText(), QString());
}

void TestDeskWindowStartup::recordsWindowThatCannotOpen()
{
    DeskFixture desk;
    desk.open();
    QVERIFY(QFile::remove(desk.folder.databasePath()));
    desk.dialogs.clear();
    desk.click("recordsLink");
    // The reason is shown; scanning goes on.
    QVERIFY(!desk.dialogs.calls.isEmpty());
    QCOMPARE(desk.dialogs.calls[0].kind, QStringLiteral("message"));
    QVERIFY(desk.capturingKeys());
    QCOMPARE(desk.child<QLabel>("scanCountLabel")->text(), QStringLiteral("0"));
}

QTEST_MAIN(TestDeskWindowStartup)
#include "tst_deskwindow_startup.moc"
