#include "desk/TAddBxrForm.h"
#include "tests/desk/DeskFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The reimburser lists, bxr.txt and the add-reimburser dialog.
class TestMainFormReimbursers : public QObject {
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
    static QByteArray fileBytes(const DeskFixture& desk);
};

std::function<int(QDialog*)> TestMainFormReimbursers::answer(const QString& name, bool confirm)
{
    return [name, confirm](QDialog* dialog) {
        auto* form = qobject_cast<TAddBxrForm*>(dialog);
        if (!form)
            return int(QDialog::Rejected);
        form->Edit1->insert(name);  // Chinese comes through an input method, not key by key
        QTest::mouseClick(confirm ? form->Button1 : form->Button2, Qt::LeftButton);
        return form->result();
    };
}

QByteArray TestMainFormReimbursers::fileBytes(const DeskFixture& desk)
{
    QFile file(desk.form->BxrFilePath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void TestMainFormReimbursers::noFile()
{
    DeskFixture desk({}, false);
    TMainForm& form = desk.open();
    QCOMPARE(form.BxrFilePath, desk.folder.companyFolder() + QStringLiteral("/bxr.txt"));
    QVERIFY(QFile::exists(form.BxrFilePath));
    QCOMPARE(form.ComboBox1->count(), 0);
    QCOMPARE(form.ComboBox2->count(), 0);
    QCOMPARE(form.CurrentBxr, QString());
    desk.scan(SamplePayload);
    const QVariantMap row = desk.row(QStringLiteral("044031800111"), QStringLiteral("12345678"));
    QVERIFY(!row.isEmpty());
    QCOMPARE(row.value(QStringLiteral("报销人")).toString(), QString());
    form.Image_sxClick();
    form.Edit_fpdm->setText(QStringLiteral("0440318001"));
    form.Edit_fphm->setText(QStringLiteral("00000001"));
    form.Image_jcClick();
    QCOMPARE(desk.dialogs.messageTexts(), QStringList{QStringLiteral("请选择报销人！")});
}

void TestMainFormReimbursers::listsFollowTheFile()
{
    DeskFixture desk({QStringLiteral("张三"), QString(), QStringLiteral("李四")});
    TMainForm& form = desk.open();
    const QStringList expected{QStringLiteral("张三"), QStringLiteral("李四")};
    for (QComboBox* list : {form.ComboBox1, form.ComboBox2}) {
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->itemText(0), expected[0]);
        QCOMPARE(list->itemText(1), expected[1]);
        QCOMPARE(list->currentText(), QStringLiteral("李四"));
        QVERIFY(!list->isEditable());
    }
    QCOMPARE(form.CurrentBxr, QStringLiteral("李四"));
}

void TestMainFormReimbursers::addFromScanPanelThenScan()
{
    DeskFixture desk({QStringLiteral("张三")});
    TMainForm& form = desk.open();
    bool hookedDuringDialog = true;
    const auto typeName = answer(QStringLiteral("王五"));
    desk.dialogs.formHandler = [&](QDialog* dialog) {
        hookedDuringDialog = form.isHooked();
        return typeName(dialog);
    };
    QTest::mouseClick(form.Label6, Qt::LeftButton);
    QVERIFY(!hookedDuringDialog);
    QVERIFY(form.isHooked());
    QCOMPARE(desk.dialogs.calls.size(), 1);
    QCOMPARE(desk.dialogs.calls[0].caption, QStringLiteral("添加报销人"));
    QCOMPARE(fileBytes(desk), Codec::toGb18030(QStringLiteral("张三\r\n王五\r\n")));
    QCOMPARE(form.ComboBox1->itemText(form.ComboBox1->count() - 1), QStringLiteral("王五"));
    QCOMPARE(form.ComboBox2->itemText(form.ComboBox2->count() - 1), QStringLiteral("王五"));
    QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("王五"));
    QCOMPARE(form.ComboBox2->currentText(), QStringLiteral("张三"));
    QCOMPARE(form.CurrentBxr, QStringLiteral("王五"));
    const QStringList log = desk.folder.logLines();
    QVERIFY(log[log.size() - 2].endsWith(QStringLiteral("===================unhook===================")));
    QVERIFY(log.last().endsWith(QStringLiteral("===================hook===================")));

    // Scanning works again at once, with the new name.
    desk.scan(SamplePayload);
    QCOMPARE(desk.row(QStringLiteral("044031800111"), QStringLiteral("12345678")).value(QStringLiteral("报销人")).toString(),
             QStringLiteral("王五"));
}

void TestMainFormReimbursers::addFromManualPanel()
{
    DeskFixture desk({QStringLiteral("张三")});
    TMainForm& form = desk.open();
    form.Image_sxClick();
    desk.dialogs.formHandler = answer(QStringLiteral("Bob"));
    form.Label7Click();
    QVERIFY(!form.isHooked());
    QCOMPARE(form.ComboBox2->currentText(), QStringLiteral("Bob"));
    QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("张三"));
    form.Image_smClick();
    QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("Bob"));
}

void TestMainFormReimbursers::addListedName()
{
    DeskFixture desk({QStringLiteral("张三"), QStringLiteral("李四")});
    TMainForm& form = desk.open();
    const QByteArray before = fileBytes(desk);
    desk.dialogs.formHandler = answer(QStringLiteral("张三"));
    form.Label6Click();
    QCOMPARE(fileBytes(desk), before);
    QCOMPARE(form.ComboBox1->count(), 2);
    QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("张三"));
    QCOMPARE(form.CurrentBxr, QStringLiteral("张三"));
}

void TestMainFormReimbursers::cancelChangesNothing()
{
    DeskFixture desk({QStringLiteral("张三"), QStringLiteral("李四")});
    TMainForm& form = desk.open();
    const QByteArray before = fileBytes(desk);
    desk.dialogs.formHandler = answer(QStringLiteral("王五"), false);
    form.Label6Click();
    QCOMPARE(fileBytes(desk), before);
    QCOMPARE(form.ComboBox1->count(), 2);
    QCOMPARE(form.CurrentBxr, QStringLiteral("李四"));
    QVERIFY(form.isHooked());
    // The window's close button: rejected without a name.
    desk.dialogs.formHandler = nullptr;
    form.Label6Click();
    QCOMPARE(form.ComboBox1->count(), 2);
}

void TestMainFormReimbursers::appendFailureKeepsNameAndRuns()
{
    DeskFixture desk({QStringLiteral("张三")});
    TMainForm& form = desk.open();
    // bxr.txt turns into a folder: nothing can be appended.
    QVERIFY(QFile::remove(form.BxrFilePath));
    QVERIFY(QDir().mkdir(form.BxrFilePath));
    desk.dialogs.formHandler = answer(QStringLiteral("王五"));
    form.Label6Click();
    QCOMPARE(desk.dialogs.calls.size(), 2);
    const FakeDialogs::Call& message = desk.dialogs.calls[1];
    QCOMPARE(message.kind, QStringLiteral("message"));
    QVERIFY(message.text.startsWith(form.BxrFilePath));
    QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("王五"));
    QCOMPARE(form.ComboBox2->itemText(1), QStringLiteral("王五"));
    QCOMPARE(form.CurrentBxr, QStringLiteral("王五"));
    QVERIFY(form.isHooked());
    desk.scan(SamplePayload);
    QCOMPARE(desk.rowCount(), 1);
}

void TestMainFormReimbursers::dialogRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << "" << "请输入报销人！";
    QTest::newRow("5 Chinese characters") << "欧阳小明明" << "最长输入8个字符！";
    QTest::newRow("9 ASCII letters") << "abcdefghi" << "最长输入8个字符！";
    QTest::newRow("4 Chinese characters pass") << "欧阳小明" << "";
    QTest::newRow("8 ASCII letters pass") << "abcdefgh" << "";
}

void TestMainFormReimbursers::dialogRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    FakeDialogs dialogs;
    TAddBxrForm form(nullptr);
    form.Edit1->setText(name);
    form.Button1Click();
    QCOMPARE(form.Confirmed, message.isEmpty());
    QCOMPARE(form.result(), message.isEmpty() ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(form.BxrName, name);
    if (message.isEmpty()) {
        QVERIFY(dialogs.calls.isEmpty());
    } else {
        QCOMPARE(dialogs.messageTexts(), QStringList{message});
        QCOMPARE(dialogs.calls[0].caption, QStringLiteral("提示"));
        QCOMPARE(dialogs.calls[0].owner.data(), &form);
    }
}

void TestMainFormReimbursers::dialogLook()
{
    TAddBxrForm form(nullptr);
    QCOMPARE(form.windowTitle(), QStringLiteral("添加报销人"));
    QCOMPARE(form.size(), QSize(249, 138));
    QCOMPARE(form.Button1->text(), QStringLiteral("确定"));
    QCOMPARE(form.Button2->text(), QStringLiteral("取消"));
    form.Edit1->setText(QStringLiteral("x"));
    form.Button2Click();
    QCOMPARE(form.BxrName, QString());
    QVERIFY(!form.Confirmed);
}

QTEST_MAIN(TestMainFormReimbursers)
#include "tst_mainform_reimbursers.moc"
