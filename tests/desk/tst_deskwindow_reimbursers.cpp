/*
 * Checks that the name file, the two combo boxes and the current reimburser stay in step when
 * names are loaded, added, repeated or cancelled. The window tests open a DeskFixture and set
 * formHandler, usually to a function made by answer(), which fills in the real dialog and presses
 * one of its buttons when a link is clicked. They then compare the file's bytes, both lists and
 * the keyboard capture with what was there before. The last two tests create AddReimburserDialog
 * directly, without a desk window, to check its length rule and its appearance.
 */
#include "desk/AddReimburserDialog.h"
#include "tests/desk/DeskFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The reimburser lists, bxr.txt and the add-reimburser dialog.
class TestDeskWindowReimbursers : public QObject {
    Q_OBJECT
private slots:
    void noFile();
    void listsFollowTheFile();
    void addFromScanPanelThenScan();
    void addFromManualPanel();
    void addListedName();
    void cancelChangesNothing();
    void appendFailureKeepsNameAndRuns();
    void dialogRefusals_data();
    void dialogRefusals();
    void dialogLook();

private:
    // Answers the dialog with a name typed in and 确定 pressed (or 取消).
    static std::function<int(QDialog*)> answer(const QString& name, bool confirm = true);
    // Raw bytes are compared rather than decoded names, so a change of encoding or line ending
    // shows up too.
    static QByteArray fileBytes(const DeskFixture& desk);
};

// The returned function runs later, when the window opens the dialog, so it captures name and
// confirm by value; references would be dangling by then.
std::function<int(QDialog*)> TestDeskWindowReimbursers::answer(const QString& name, bool confirm)
{
    return [name, confirm](QDialog* dialog) {
        auto* form = qobject_cast<AddReimburserDialog*>(dialog);
        // Another kind of dialog is turned down instead of being dereferenced as null, and the
        // test then fails on its own checks.
        if (!form)
            return int(QDialog::Rejected);
        // Chinese comes through an input method, not key by key.
        form->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->insert(name);
        QTest::mouseClick(
            form->findChild<QPushButton*>(confirm ? QStringLiteral("okButton") : QStringLiteral("cancelButton")),
            Qt::LeftButton);
        // The click went through the dialog's own button, so result() holds its verdict on the
        // name, not one chosen by the test.
        return form->result();
    };
}

QByteArray TestDeskWindowReimbursers::fileBytes(const DeskFixture& desk)
{
    QFile file(desk.folder.context().reimburserListPath());
    // A file that cannot be opened gives a marker text, so it is not mistaken for an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void TestDeskWindowReimbursers::noFile()
{
    DeskFixture desk({}, false);
    desk.open();
    // The path lies in the company folder, and by the time open() returns the file exists even
    // though there are no names to list.
    QCOMPARE(desk.folder.context().reimburserListPath(), desk.folder.companyFolder() + QStringLiteral("/bxr.txt"));
    QVERIFY(QFile::exists(desk.folder.context().reimburserListPath()));
    QCOMPARE(desk.child<QComboBox>("reimburserList")->count(), 0);
    QCOMPARE(desk.child<QComboBox>("manualReimburserList")->count(), 0);
    QCOMPARE(desk.currentReimburser(), QString());
    // Scanned or typed, nothing is recorded without a reimburser.
    desk.scan(SamplePayload);
    QCOMPARE(desk.rowCount(), 0);
    desk.click("manualTab");
    desk.child<QLineEdit>("invoiceCodeEdit")->setText(QStringLiteral("0440318001"));
    desk.child<QLineEdit>("invoiceNumberEdit")->setText(QStringLiteral("00000001"));
    desk.click("submitButton");
    QCOMPARE(desk.rowCount(), 0);
    // Exactly two messages with the same text: one from the scan and one from the submit button.
    QCOMPARE(desk.dialogs.messageTexts(), QStringList(2, QStringLiteral("请选择报销人！")));
}

void TestDeskWindowReimbursers::listsFollowTheFile()
{
    // The empty entry in the middle must be skipped, leaving two items, and the last name in the
    // file becomes the selected one.
    DeskFixture desk({QStringLiteral("张三"), QString(), QStringLiteral("李四")});
    desk.open();
    const QStringList expected {QStringLiteral("张三"), QStringLiteral("李四")};
    for (QComboBox* list : {desk.child<QComboBox>("reimburserList"), desk.child<QComboBox>("manualReimburserList")}) {
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->itemText(0), expected[0]);
        QCOMPARE(list->itemText(1), expected[1]);
        QCOMPARE(list->currentText(), QStringLiteral("李四"));
        QVERIFY(!list->isEditable());
    }
    QCOMPARE(desk.currentReimburser(), QStringLiteral("李四"));
}

void TestDeskWindowReimbursers::addFromScanPanelThenScan()
{
    DeskFixture desk({QStringLiteral("张三")});
    desk.open();
    // Starts as true so that a handler that never runs fails the check after the click.
    bool hookedDuringDialog = true;
    const auto typeName = answer(QStringLiteral("王五"));
    desk.dialogs.formHandler = [&](QDialog* dialog) {
        // Capture has to be off while the dialog is open, so that keys meant for the name field
        // are not collected as a scan.
        hookedDuringDialog = desk.capturingKeys();
        return typeName(dialog);
    };
    desk.click("addReimburserLink");
    QVERIFY(!hookedDuringDialog);
    QVERIFY(desk.capturingKeys());
    QCOMPARE(desk.dialogs.calls.size(), 1);
    QCOMPARE(desk.dialogs.calls[0].caption, QStringLiteral("添加报销人"));
    // Names are stored in GB18030, each ended by CR LF, and the new one is appended after those
    // already there.
    QCOMPARE(fileBytes(desk), Codec::toGb18030(QStringLiteral("张三\r\n王五\r\n")));
    QCOMPARE(desk.child<QComboBox>("reimburserList")->itemText(desk.child<QComboBox>("reimburserList")->count() - 1),
        QStringLiteral("王五"));
    QCOMPARE(desk.child<QComboBox>("manualReimburserList")
                 ->itemText(desk.child<QComboBox>("manualReimburserList")->count() - 1),
        QStringLiteral("王五"));
    QCOMPARE(desk.child<QComboBox>("reimburserList")->currentText(), QStringLiteral("王五"));
    // The manual list receives the new name but keeps its own selection; only the list of the
    // panel in use moves to it.
    QCOMPARE(desk.child<QComboBox>("manualReimburserList")->currentText(), QStringLiteral("张三"));
    QCOMPARE(desk.currentReimburser(), QStringLiteral("王五"));
    const QStringList log = desk.folder.logLines();
    // Opening the dialog stops the capture and closing it starts it again, so the end line must
    // come just before the start line, which is the last in the log.
    QVERIFY(log[log.size() - 2].endsWith(QStringLiteral("===================扫描枪监听结束===================")));
    QVERIFY(log.last().endsWith(QStringLiteral("===================扫描枪监听开始===================")));

    // Scanning works again at once, with the new name.
    desk.scan(SamplePayload);
    QCOMPARE(
        desk.row(QStringLiteral("044031800111"), QStringLiteral("12345678")).value(QStringLiteral("报销人")).toString(),
        QStringLiteral("王五"));
}

void TestDeskWindowReimbursers::addFromManualPanel()
{
    DeskFixture desk({QStringLiteral("张三")});
    desk.open();
    desk.click("manualTab");
    desk.dialogs.formHandler = answer(QStringLiteral("Bob"));
    desk.click("addManualReimburserLink");
    // Capture stays off after the dialog closes, because the window is still in manual mode.
    QVERIFY(!desk.capturingKeys());
    QCOMPARE(desk.child<QComboBox>("manualReimburserList")->currentText(), QStringLiteral("Bob"));
    // The scan list keeps its old selection until its tab is shown again; only then does it take
    // over the name added here.
    QCOMPARE(desk.child<QComboBox>("reimburserList")->currentText(), QStringLiteral("张三"));
    desk.click("scanTab");
    QCOMPARE(desk.child<QComboBox>("reimburserList")->currentText(), QStringLiteral("Bob"));
}

void TestDeskWindowReimbursers::addListedName()
{
    DeskFixture desk({QStringLiteral("张三"), QStringLiteral("李四")});
    desk.open();
    const QByteArray before = fileBytes(desk);
    // 李四 is current and 张三 is already listed. Adding 张三 must select the existing entry without
    // writing to the file or adding a second item.
    desk.dialogs.formHandler = answer(QStringLiteral("张三"));
    desk.click("addReimburserLink");
    QCOMPARE(fileBytes(desk), before);
    QCOMPARE(desk.child<QComboBox>("reimburserList")->count(), 2);
    QCOMPARE(desk.child<QComboBox>("reimburserList")->currentText(), QStringLiteral("张三"));
    QCOMPARE(desk.currentReimburser(), QStringLiteral("张三"));
}

void TestDeskWindowReimbursers::cancelChangesNothing()
{
    DeskFixture desk({QStringLiteral("张三"), QStringLiteral("李四")});
    desk.open();
    const QByteArray before = fileBytes(desk);
    // The name is typed in full before 取消 is pressed, so this shows that a finished but cancelled
    // entry is dropped.
    desk.dialogs.formHandler = answer(QStringLiteral("王五"), false);
    desk.click("addReimburserLink");
    QCOMPARE(fileBytes(desk), before);
    QCOMPARE(desk.child<QComboBox>("reimburserList")->count(), 2);
    QCOMPARE(desk.currentReimburser(), QStringLiteral("李四"));
    QVERIFY(desk.capturingKeys());
    // The window's close button: rejected without a name.
    desk.dialogs.formHandler = nullptr;
    desk.click("addReimburserLink");
    QCOMPARE(desk.child<QComboBox>("reimburserList")->count(), 2);
}

void TestDeskWindowReimbursers::appendFailureKeepsNameAndRuns()
{
    DeskFixture desk({QStringLiteral("张三")});
    desk.open();
    // bxr.txt turns into a folder: nothing can be appended.
    QVERIFY(QFile::remove(desk.folder.context().reimburserListPath()));
    // A folder cannot be opened for writing as a file, so the append fails without depending on
    // file permissions.
    QVERIFY(QDir().mkdir(desk.folder.context().reimburserListPath()));
    desk.dialogs.formHandler = answer(QStringLiteral("王五"));
    desk.click("addReimburserLink");
    QCOMPARE(desk.dialogs.calls.size(), 2);
    // Refers to an element inside calls, so it should be read before anything adds another call;
    // the checks that use it come before the scan.
    const FakeDialogs::Call& message = desk.dialogs.calls[1];
    QCOMPARE(message.kind, QStringLiteral("message"));
    QVERIFY(message.text.startsWith(desk.folder.context().reimburserListPath()));
    // The name is kept in both lists and becomes current although it could not be saved, so
    // invoices can still be recorded under it, as the scan below shows.
    QCOMPARE(desk.child<QComboBox>("reimburserList")->currentText(), QStringLiteral("王五"));
    QCOMPARE(desk.child<QComboBox>("manualReimburserList")->itemText(1), QStringLiteral("王五"));
    QCOMPARE(desk.currentReimburser(), QStringLiteral("王五"));
    QVERIFY(desk.capturingKeys());
    desk.scan(SamplePayload);
    QCOMPARE(desk.rowCount(), 1);
}

// An ASCII letter counts as one and a Chinese character as two towards the limit of 8: four
// Chinese characters make 8 and pass, five make 10 and are refused. An empty message marks a name
// that must be accepted.
void TestDeskWindowReimbursers::dialogRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << ""
                           << "请输入报销人！";
    QTest::newRow("5 Chinese characters") << "欧阳小明明"
                                          << "最长输入8个字符！";
    QTest::newRow("9 ASCII letters") << "abcdefghi"
                                     << "最长输入8个字符！";
    QTest::newRow("4 Chinese characters pass") << "欧阳小明"
                                               << "";
    QTest::newRow("8 ASCII letters pass") << "abcdefgh"
                                          << "";
}

void TestDeskWindowReimbursers::dialogRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    // There is no fixture here, so the message boxes are recorded by this object, which has to
    // exist before the button is clicked.
    FakeDialogs dialogs;
    AddReimburserDialog form(nullptr);
    form.findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(name);
    form.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    QCOMPARE(form.result() == QDialog::Accepted, message.isEmpty());
    // QDialog starts with a result of 0, which equals Rejected, so a refusal that leaves the
    // dialog waiting for a better name also reads as Rejected.
    QCOMPARE(form.result(), message.isEmpty() ? int(QDialog::Accepted) : int(QDialog::Rejected));
    // A refused name can still be read back, since the text stays for correction; dialogLook shows
    // that cancelling empties it.
    QCOMPARE(form.name(), name);
    if (message.isEmpty()) {
        QVERIFY(dialogs.calls.isEmpty());
    } else {
        QCOMPARE(dialogs.messageTexts(), QStringList {message});
        QCOMPARE(dialogs.calls[0].caption, QStringLiteral("提示"));
        QCOMPARE(dialogs.calls[0].owner.data(), &form);
    }
}

void TestDeskWindowReimbursers::dialogLook()
{
    AddReimburserDialog form(nullptr);
    QCOMPARE(form.windowTitle(), QStringLiteral("添加报销人"));
    QCOMPARE(form.size(), QSize(249, 138));
    auto* okButton = form.findChild<QPushButton*>(QStringLiteral("okButton"));
    auto* cancelButton = form.findChild<QPushButton*>(QStringLiteral("cancelButton"));
    QCOMPARE(okButton->text(), QStringLiteral("确定"));
    QCOMPARE(cancelButton->text(), QStringLiteral("取消"));
    // Some text is entered first, otherwise the empty name after cancelling would prove nothing.
    form.findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(QStringLiteral("x"));
    cancelButton->click();
    QCOMPARE(form.name(), QString());
    QVERIFY(form.result() != QDialog::Accepted);
}

// Each of these test files defines its own main() through this macro, so they have to be built as
// separate programs.
QTEST_MAIN(TestDeskWindowReimbursers)
#include "tst_deskwindow_reimbursers.moc"
