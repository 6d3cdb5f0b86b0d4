#include "tests/desk/DeskFixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>

// Manual entry, switching modes and the link to the records window.
class TestMainFormManual : public QObject {
    Q_OBJECT
private slots:
    void switchingModes();
    void brightTabDoesNothing();
    void refusedSubmissions_data();
    void refusedSubmissions();
    void newInvoiceIsRecorded();
    void sameInvoiceAgain();
    void scannedThenTyped();
    void insertErrorKeepsTheEdits();
    void editsTakeDigitsOnly();
    void recordsWindowFromScanMode();
    void recordsWindowFromManualMode();
};

void TestMainFormManual::switchingModes()
{
    DeskFixture desk({QStringLiteral("张三"), QStringLiteral("李四")});
    TMainForm& form = desk.open();
    form.Date_kprq->setDate(QDate(2019, 4, 1));
    form.Image_sxClick();
    QVERIFY(!form.Panel_center1->isVisible() && form.Panel_center2->isVisible());
    QVERIFY(form.Image_sm->isVisible() && form.Image_sx1->isVisible());
    QVERIFY(!form.Image_sm1->isVisible() && !form.Image_sx->isVisible());
    QCOMPARE(form.Date_kprq->date(), QDate::currentDate());
    QVERIFY(!form.isHooked() && !form.ScanModeOn);
    QCOMPARE(form.Label_num1->text(), QStringLiteral("0"));
    QVERIFY(desk.folder.logLines().last().endsWith(QStringLiteral("  手动录入")));

    // A choice in the manual list becomes current and is selected in the scan list on return.
    form.ComboBox2->setCurrentIndex(0);
    emit form.ComboBox2->activated(0);
    QCOMPARE(form.CurrentBxr, QStringLiteral("张三"));
    QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("李四"));
    form.Image_smClick();
    QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("张三"));
    QVERIFY(form.isHooked() && form.ScanModeOn);

    // Entries keep their contents across switches.
    form.Image_sxClick();
    QTest::keyClicks(form.Edit_fpdm, QStringLiteral("0440"));
    form.Image_smClick();
    form.Image_sxClick();
    QCOMPARE(form.Edit_fpdm->text(), QStringLiteral("0440"));
}

void TestMainFormManual::brightTabDoesNothing()
{
    DeskFixture desk;
    TMainForm& form = desk.open();
    QTest::mouseClick(form.Image_sm1, Qt::LeftButton);
    QVERIFY(form.ScanModeOn && form.Panel_center1->isVisible());
    QTest::mouseClick(form.Image_sx, Qt::LeftButton);
    QVERIFY(!form.ScanModeOn && form.Panel_center2->isVisible());
    QTest::mouseClick(form.Image_sx1, Qt::LeftButton);
    QVERIFY(!form.ScanModeOn && form.Panel_center2->isVisible());
}

void TestMainFormManual::refusedSubmissions_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("withReimburser");
    QTest::addColumn<QString>("message");
    QTest::newRow("no code") << "" << "12345678" << true << "请输入发票代码！";
    QTest::newRow("9-digit code") << "044031800" << "12345678" << true << "请输入正确的发票代码！";
    QTest::newRow("no number") << "044031800111" << "" << true << "请输入发票号码！";
    QTest::newRow("7-digit number") << "044031800111" << "1234567" << true << "请输入正确的发票号码！";
    QTest::newRow("no reimburser") << "044031800111" << "12345678" << false << "请选择报销人！";
}

void TestMainFormManual::refusedSubmissions()
{
    QFETCH(QString, code);
    QFETCH(QString, number);
    QFETCH(bool, withReimburser);
    DeskFixture desk(withReimburser ? QStringList{QStringLiteral("张三")} : QStringList{});
    TMainForm& form = desk.open();
    form.Image_sxClick();
    form.Edit_fpdm->setText(code);
    form.Edit_fphm->setText(number);
    QTest::mouseClick(form.Image_jc, Qt::LeftButton);
    QCOMPARE(desk.dialogs.calls.size(), 1);
    QTEST(desk.dialogs.calls[0].text, "message");
    QCOMPARE(desk.dialogs.calls[0].caption, QStringLiteral("提示"));
    QCOMPARE(desk.dialogs.calls[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(desk.dialogs.calls[0].owner.data(), &form);
    QCOMPARE(desk.rowCount(), 0);
    QCOMPARE(form.Edit_fpdm->text(), code);
    QCOMPARE(form.Edit_fphm->text(), number);
    QCOMPARE(form.Label_msg1->text(), QString());
}

void TestMainFormManual::newInvoiceIsRecorded()
{
    DeskFixture desk({QStringLiteral("张三"), QStringLiteral("李四")});
    TMainForm& form = desk.open();
    form.Image_sxClick();
    form.ComboBox2->setCurrentIndex(0);
    form.Date_kprq->setDate(QDate(2019, 4, 1));
    QTest::keyClicks(form.Edit_fpdm, QStringLiteral("044031800111"));
    QTest::keyClicks(form.Edit_fphm, QStringLiteral("12345678"));
    QTest::mouseClick(form.Image_jc, Qt::LeftButton);

    const QVariantMap row = desk.row(QStringLiteral("044031800111"), QStringLiteral("12345678"));
    QVERIFY(!row.isEmpty());
    QCOMPARE(row.value(QStringLiteral("报销方式")).toInt(), 1);
    QCOMPARE(row.value(QStringLiteral("开票金额")).toDouble(), 0.0);
    QVERIFY(!row.value(QStringLiteral("开票金额")).isNull());
    QCOMPARE(row.value(QStringLiteral("校验码")).toString(), QString());
    QCOMPARE(row.value(QStringLiteral("开票日期")).toString(), QStringLiteral("20190401"));
    QCOMPARE(row.value(QStringLiteral("报销人")).toString(), QStringLiteral("张三"));
    QCOMPARE(form.CurrentBxr, QStringLiteral("张三"));
    QCOMPARE(form.Label_msg1->text(), QStringLiteral("报销成功！"));
    QCOMPARE(form.Label_num1->text(), QStringLiteral("1"));
    QCOMPARE(form.Edit_fpdm->text(), QString());
    QCOMPARE(form.Edit_fphm->text(), QString());
    QCOMPARE(form.Date_kprq->date(), QDate(2019, 4, 1));
    QVERIFY(desk.dialogs.calls.isEmpty());
    QVERIFY(desk.folder.logLines().last().endsWith(QStringLiteral("  报销成功发票信息：044031800111-12345678")));
}

void TestMainFormManual::sameInvoiceAgain()
{
    DeskFixture desk({QStringLiteral("张三")});
    TMainForm& form = desk.open();
    form.Image_sxClick();
    for (int i = 0; i < 2; ++i) {
        form.Edit_fpdm->setText(QStringLiteral("0440318001"));
        form.Edit_fphm->setText(QStringLiteral("00000001"));
        form.Image_jcClick();
    }
    QCOMPARE(desk.rowCount(), 1);
    QCOMPARE(form.Label_msg1->text(), QStringLiteral("已报销！"));
    QCOMPARE(form.Label_num1->text(), QStringLiteral("1"));
    QCOMPARE(form.Edit_fpdm->text(), QString());
    QCOMPARE(form.Edit_fphm->text(), QString());
}

void TestMainFormManual::scannedThenTyped()
{
    DeskFixture desk({QStringLiteral("张三")});
    TMainForm& form = desk.open();
    desk.scan(SamplePayload);
    form.Image_sxClick();
    QCOMPARE(form.Label_num1->text(), QStringLiteral("1"));
    form.Edit_fpdm->setText(QStringLiteral("044031800111"));
    form.Edit_fphm->setText(QStringLiteral("12345678"));
    form.Image_jcClick();
    QCOMPARE(form.Label_msg1->text(), QStringLiteral("已报销！"));
    QCOMPARE(desk.rowCount(), 1);
}

void TestMainFormManual::insertErrorKeepsTheEdits()
{
    DeskFixture desk({QStringLiteral("张三")});
    // The database refuses every new row, as a full disk would.
    DatabaseConnection(desk.folder.databasePath())
        .execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON 发票报销 BEGIN SELECT RAISE(ABORT, 'no room'); END"));
    TMainForm& form = desk.open();
    form.Image_sxClick();
    form.Edit_fpdm->setText(QStringLiteral("044031800111"));
    form.Edit_fphm->setText(QStringLiteral("12345678"));
    form.Image_jcClick();
    QCOMPARE(desk.dialogs.calls.size(), 1);
    QCOMPARE(desk.dialogs.calls[0].icon, QMessageBox::Critical);
    QVERIFY(desk.dialogs.calls[0].text.contains(QStringLiteral("no room")));
    QCOMPARE(form.Edit_fpdm->text(), QStringLiteral("044031800111"));
    QCOMPARE(form.Edit_fphm->text(), QStringLiteral("12345678"));
    QCOMPARE(form.Label_msg1->text(), QString());
    QVERIFY(!desk.folder.logLines().last().contains(QStringLiteral("报销成功发票信息")));
}

void TestMainFormManual::editsTakeDigitsOnly()
{
    DeskFixture desk;
    TMainForm& form = desk.open();
    form.Image_sxClick();
    QTest::keyClicks(form.Edit_fpdm, QStringLiteral("12ab.3 4"));
    QCOMPARE(form.Edit_fpdm->text(), QStringLiteral("1234"));
    QTest::keyClick(form.Edit_fpdm, Qt::Key_Backspace);
    QCOMPARE(form.Edit_fpdm->text(), QStringLiteral("123"));
    QTest::keyClicks(form.Edit_fphm, QStringLiteral("x1234567890"));
    QCOMPARE(form.Edit_fphm->text(), QStringLiteral("12345678"));
    QTest::keyClicks(form.Edit_fpdm, QStringLiteral("4567890123"));
    QCOMPARE(form.Edit_fpdm->text(), QStringLiteral("123456789012"));
}

void TestMainFormManual::recordsWindowFromScanMode()
{
    DeskFixture desk;
    TMainForm& form = desk.open();
    bool hookedWhileShown = true;
    desk.dialogs.formHandler = [&](QDialog*) {
        hookedWhileShown = form.isHooked();
        // Rows that come in while the records window is open (an import).
        desk.scan(SamplePayload);
        DatabaseConnection(desk.folder.databasePath())
            .run(QStringLiteral("INSERT INTO 发票报销 (发票代码, 发票号码, 报销时间, 报销方式) VALUES "
                                "('1', '2', '2020-01-01 00:00:00', 2)"));
        return int(QDialog::Accepted);
    };
    form.Label_resultClick();
    QCOMPARE(desk.dialogs.calls.size(), 1);
    QCOMPARE(desk.dialogs.calls[0].kind, QStringLiteral("form"));
    QCOMPARE(desk.dialogs.calls[0].owner.data(), &form);
    QVERIFY(!hookedWhileShown);
    QCOMPARE(form.DataEdit->toPlainText(), QString());  // the keys went elsewhere
    QVERIFY(form.isHooked());
    QCOMPARE(form.Label_num->text(), QStringLiteral("1"));
    QCOMPARE(form.Label_num1->text(), QStringLiteral("1"));
}

void TestMainFormManual::recordsWindowFromManualMode()
{
    DeskFixture desk;
    TMainForm& form = desk.open();
    form.Image_sxClick();
    form.Label_resultClick();
    QVERIFY(!form.isHooked());
    QVERIFY(!form.ScanModeOn);
}

QTEST_MAIN(TestMainFormManual)
#include "tst_mainform_manual.moc"
