#include "desk/ScanGuard.h"
#include "gui/DatePicker.h"
#include "tests/desk/DeskFixture.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

// A scanner typing into a window of the desk other than its scan field:
// each window gets none of the scan's keys, and the scan is recorded in scan
// entry or refused with a message over the window; a person's typing there
// still arrives.
class TestDeskWindowWindows : public QObject {
    Q_OBJECT
private slots:
    void scanTypedIntoAWindow_data();
    void scanTypedIntoAWindow();
    void personTypingStillArrives();
};

namespace {

enum class Window { AddReimburser, ImportDialog, MessageBox, ManualCalendar, RecordsCalendar };

const QString RecordsRefusal = QStringLiteral("报销记录窗口打开时不能扫描，请关闭报销记录窗口后重新扫描这张发票。");
const QString AddReimburserRefusal =
    QStringLiteral("添加报销人窗口打开时不能扫描，请关闭添加报销人窗口后重新扫描这张发票。");

// What the window showed once the scan was typed into it.
struct Seen {
    QPointer<QWidget> window;  // where the refusal belongs
    QString text;  // of the field typed into
    bool stillOpen = false;
    bool calendarClosed = false;
    QDate date;  // the picker's, for a calendar
};

// Opens the picker's calendar by its arrow and types the scan into it.
void scanIntoCalendar(DatePicker* picker, Seen& seen)
{
    picker->setDate(QDate(2019, 4, 1));
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->arrowRect().center());
    QWidget* calendar = QApplication::activePopupWidget();
    QVERIFY(calendar);
    DeskKeys::typeAtPace(picker->calendarWidget(), SamplePayload, 1000, 1);
    seen.calendarClosed = !calendar->isVisible();
    seen.date = picker->date();
    seen.window = picker->window();
}

void scanIntoField(QDialog* dialog, const char* field, Seen& seen)
{
    dialog->show();
    auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(field));
    QVERIFY(edit);
    edit->setFocus();
    DeskKeys::typeAtPace(edit, SamplePayload, 1000, 1);
    seen.window = dialog;
    seen.text = edit->text();
    seen.stillOpen = dialog->result() == 0;
}

}  // namespace

void TestDeskWindowWindows::scanTypedIntoAWindow_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<QString>("refusal");  // empty: recorded
    QTest::newRow("添加报销人") << Window::AddReimburser << AddReimburserRefusal;
    QTest::newRow("the import dialog") << Window::ImportDialog << RecordsRefusal;
    QTest::newRow("a message box of manual entry") << Window::MessageBox << QString();
    QTest::newRow("the calendar of manual entry") << Window::ManualCalendar << QString();
    QTest::newRow("a calendar of the records window") << Window::RecordsCalendar << RecordsRefusal;
}

void TestDeskWindowWindows::scanTypedIntoAWindow()
{
    QFETCH(Window, window);
    QFETCH(QString, refusal);
    DeskFixture desk({QStringLiteral("张三")});
    desk.open();
    Seen seen;
    switch (window) {
    case Window::AddReimburser:
        desk.dialogs.formHandler = [&](QDialog* dialog) {
            scanIntoField(dialog, "nameEdit", seen);
            return dialog->result();
        };
        desk.click("addReimburserLink");
        break;
    case Window::ImportDialog:
        desk.dialogs.formHandler = [&](QDialog* dialog) {
            if (dialog->objectName() == QStringLiteral("RecordsWindow"))
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("importButton")), Qt::LeftButton);
            else
                scanIntoField(dialog, "workbookPathEdit", seen);
            return int(QDialog::Rejected);
        };
        desk.click("recordsLink");
        break;
    case Window::MessageBox: {
        desk.click("manualTab");
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("提示"), QStringLiteral("请输入发票代码！"),
            QMessageBox::Ok, desk.form.get());
        box.show();
        DeskKeys::typeAtPace(&box, SamplePayload, 1000, 1);
        seen.window = &box;
        seen.stillOpen = box.isVisible() && !box.clickedButton();
        desk.waitForStore();
        break;
    }
    case Window::ManualCalendar:
        desk.click("manualTab");
        scanIntoCalendar(desk.child<DatePicker>("invoiceDateEdit"), seen);
        desk.waitForStore();
        break;
    case Window::RecordsCalendar:
        desk.dialogs.formHandler = [&](QDialog* dialog) {
            QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("reimbursedFilterCheck")), Qt::LeftButton);
            scanIntoCalendar(dialog->findChild<DatePicker*>(QStringLiteral("reimbursedFromEdit")), seen);
            return int(QDialog::Rejected);
        };
        desk.click("recordsLink");
        break;
    }

    // Nothing of the scan reached the window: no text, no default button, no date.
    QCOMPARE(seen.text, QString());
    if (window == Window::ManualCalendar || window == Window::RecordsCalendar) {
        QVERIFY(seen.calendarClosed);
        QCOMPARE(seen.date, QDate(2019, 4, 1));
    } else {
        QVERIFY(seen.stillOpen);
    }
    const QStringList shown = desk.dialogs.messageTexts();
    const QVariantMap row = desk.row(QStringLiteral("044031800111"), QStringLiteral("12345678"));
    if (refusal.isEmpty()) {
        QCOMPARE(shown, QStringList());
        QCOMPARE(row.value(QStringLiteral("报销方式")).toInt(), 0);
        QVERIFY(desk.scanMode());
        QCOMPARE(desk.child<QLabel>("scanStatusLabel")->text(), QStringLiteral("报销成功!"));
        return;
    }
    QCOMPARE(shown, QStringList {refusal});
    QCOMPARE(desk.dialogs.lastMessage()->owner.data(), seen.window.data());
    QVERIFY(row.isEmpty());
    QVERIFY(desk.folder.logLines().join(u'\n').contains(QStringLiteral("扫描未记录：") + SamplePayload));
}

// An operator's keys, a pause apart, reach the dialog in order: the name, then the Enter that confirms it.
void TestDeskWindowWindows::personTypingStillArrives()
{
    DeskFixture desk({QStringLiteral("张三")});
    desk.open();
    desk.dialogs.formHandler = [&](QDialog* dialog) {
        dialog->show();
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("nameEdit"));
        edit->setFocus();
        DeskKeys::typeAtPace(edit, QStringLiteral("wangwu"), 1000, 120);
        return QTest::qWaitFor([dialog] { return dialog->result() == QDialog::Accepted; }, 5 * ScanGuard::HoldMs)
            ? int(QDialog::Accepted)
            : int(QDialog::Rejected);
    };
    desk.click("addReimburserLink");
    QCOMPARE(desk.dialogs.messageTexts(), QStringList());
    QCOMPARE(desk.currentReimburser(), QStringLiteral("wangwu"));
}

QTEST_MAIN(TestDeskWindowWindows)
#include "tst_deskwindow_windows.moc"
