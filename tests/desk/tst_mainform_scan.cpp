#include "desk/DeskLook.h"
#include "tests/desk/DeskFixture.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

// Scanning in the main window: key events in, rows, labels and log lines out.
class TestMainFormScan : public QObject {
    Q_OBJECT
private slots:
    void startsInScanMode();
    void typedPayloadIsRecorded();
    void sameInvoiceAgainIsRefused();
    void sameNumberUnderAnotherCodeIsRecorded();
    void notAnInvoice_data();
    void notAnInvoice();
    void emptyCodeOrNumberIsDroppedSilently_data();
    void emptyCodeOrNumberIsDroppedSilently();
    void quotedFieldKeepsItsCommas();
    void blankInsidePayloadShiftsFields();
    void keypadEnterNeverCompletes();
    void shiftRuleOnKeyEvents();
    void otherControlsGetNoKeys();
    void strayKeyBeforeScanLandsInFieldZero();
    void statusResetsAfterFourTicks();
    void nonInvoiceScanDoesNotArmReset();
    void insertErrorShowsErrorBoxAndClears();
    void brokenDatabase();
    void scannerHint();
};

void TestMainFormScan::startsInScanMode()
{
    DeskFixture desk({QStringLiteral("张三"), QStringLiteral("李四")});
    TMainForm& form = desk.open();
    QCOMPARE(form.windowTitle(), QStringLiteral("电子发票核销"));
    QCOMPARE(form.size(), QSize(567, 328));
    QVERIFY(form.Panel_center1->isVisible());
    QVERIFY(!form.Panel_center2->isVisible());
    QVERIFY(form.Image_sm1->isVisible() && form.Image_sx->isVisible());
    QVERIFY(!form.Image_sm->isVisible() && !form.Image_sx1->isVisible());
    QVERIFY(!form.DataEdit->isVisible());
    QCOMPARE(form.Label_msg->text(), QStringLiteral("等待扫描"));
    QCOMPARE(form.Label_fphm_sm->text(), QString());
    QCOMPARE(form.Label_num->text(), QStringLiteral("0"));
    QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("李四"));
    QCOMPARE(form.CurrentBxr, QStringLiteral("李四"));
    QVERIFY(form.ScanModeOn);
    QVERIFY(form.isHooked());
    QVERIFY(!form.Timer1->isActive());
    QCOMPARE(DeskFixture::textColour(form.Label_num), DeskLook::WindowColour);
    QVERIFY(form.Label_smq->isVisible());
    const QStringList log = desk.folder.logLines();
    QVERIFY(log.filter(QStringLiteral("===================hook===================")).size() == 1);
    QVERIFY(log.last().endsWith(QStringLiteral("  扫描录入")));
}

void TestMainFormScan::typedPayloadIsRecorded()
{
    DeskFixture desk({QStringLiteral("张三")});
    TMainForm& form = desk.open();
    desk.scan(SamplePayload);

    const QVariantMap row = desk.row(QStringLiteral("044031800111"), QStringLiteral("12345678"));
    QVERIFY(!row.isEmpty());
    QCOMPARE(row.value(QStringLiteral("报销方式")).toInt(), 0);
    QCOMPARE(row.value(QStringLiteral("报销人")).toString(), QStringLiteral("张三"));
    QCOMPARE(row.value(QStringLiteral("开票金额")).toDouble(), 88.50);
    QCOMPARE(row.value(QStringLiteral("开票日期")).toString(), QStringLiteral("20190401"));
    QCOMPARE(row.value(QStringLiteral("校验码")).toString(), QStringLiteral("12345678901234567890"));
    QVERIFY(QDateTime::fromString(row.value(QStringLiteral("报销时间")).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                .secsTo(QDateTime::currentDateTime()) < 60);

    QCOMPARE(form.Label_fphm_sm->text(), QStringLiteral("发票号码：12345678"));
    QCOMPARE(form.Label_msg->text(), QStringLiteral("报销成功!"));
    QCOMPARE(DeskFixture::textColour(form.Label_msg), DeskLook::DarkShadow);
    QCOMPARE(form.Label_num->text(), QStringLiteral("1"));
    QCOMPARE(form.DataEdit->toPlainText(), QString());
    QCOMPARE(form.ScanBuffer, QString());
    QVERIFY(form.ResetArmed);
    QVERIFY(form.Timer1->isActive());
    QVERIFY(desk.dialogs.calls.isEmpty());

    const QStringList log = desk.folder.logLines();
    QCOMPARE(log.size() >= 2, true);
    QVERIFY(log[log.size() - 2].endsWith(QStringLiteral("  扫描结果：") + SamplePayload));
    QVERIFY(log.last().endsWith(QStringLiteral("  报销成功发票信息：044031800111-12345678")));
}

void TestMainFormScan::sameInvoiceAgainIsRefused()
{
    DeskFixture desk;
    TMainForm& form = desk.open();
    desk.scan(SamplePayload);
    const int logLines = desk.folder.logLines().size();
    desk.scan(SamplePayload);
    QCOMPARE(desk.rowCount(), 1);
    QCOMPARE(form.Label_msg->text(), QStringLiteral("已报销!"));
    QCOMPARE(DeskFixture::textColour(form.Label_msg), DeskLook::Red);
    QCOMPARE(form.Label_fphm_sm->text(), QStringLiteral("发票号码：12345678"));
    QCOMPARE(form.Label_num->text(), QStringLiteral("1"));
    QCOMPARE(form.DataEdit->toPlainText(), QString());
    // Only the scan result is logged for a refused invoice.
    const QStringList log = desk.folder.logLines();
    QCOMPARE(log.size(), logLines + 1);
    QVERIFY(log.last().contains(QStringLiteral("扫描结果：")));
}

void TestMainFormScan::sameNumberUnderAnotherCodeIsRecorded()
{
    DeskFixture desk;
    TMainForm& form = desk.open();
    desk.scan(SamplePayload);
    desk.scan(QStringLiteral("01,10,044031800222,12345678,10.00,20190401,1,x"));
    QCOMPARE(desk.rowCount(), 2);
    QCOMPARE(form.Label_msg->text(), QStringLiteral("报销成功!"));
    QCOMPARE(form.Label_num->text(), QStringLiteral("2"));
}

void TestMainFormScan::notAnInvoice_data()
{
    QTest::addColumn<QString>("payload");
    QTest::newRow("six fields") << QStringLiteral("01,10,044031800111,12345678,88.50,20190401");
    QTest::newRow("Enter alone") << QString();
    QTest::newRow("a plain bar code") << QStringLiteral("6901234567892");
}

void TestMainFormScan::notAnInvoice()
{
    QFETCH(QString, payload);
    DeskFixture desk;
    TMainForm& form = desk.open();
    const int logLines = desk.folder.logLines().size();
    desk.scan(payload);
    QCOMPARE(form.Label_fphm_sm->text(), QStringLiteral("您扫的不是发票信息！"));
    QCOMPARE(form.Label_msg->text(), QStringLiteral("等待扫描"));
    QCOMPARE(desk.rowCount(), 0);
    QCOMPARE(desk.folder.logLines().size(), logLines);
    QCOMPARE(form.DataEdit->toPlainText(), QString());
    QCOMPARE(form.ScanBuffer, QString());
}

void TestMainFormScan::emptyCodeOrNumberIsDroppedSilently_data()
{
    QTest::addColumn<QString>("payload");
    QTest::newRow("empty code") << QStringLiteral("01,10,,12345678,88.50,20190401,1");
    QTest::newRow("empty number") << QStringLiteral("01,10,044031800111,,88.50,20190401,1");
}

void TestMainFormScan::emptyCodeOrNumberIsDroppedSilently()
{
    QFETCH(QString, payload);
    DeskFixture desk;
    TMainForm& form = desk.open();
    const int logLines = desk.folder.logLines().size();
    desk.scan(payload);
    QCOMPARE(desk.rowCount(), 0);
    QCOMPARE(form.Label_fphm_sm->text(), QString());
    QCOMPARE(form.Label_msg->text(), QStringLiteral("等待扫描"));
    QCOMPARE(desk.folder.logLines().size(), logLines);
    QVERIFY(desk.dialogs.calls.isEmpty());
    QCOMPARE(form.DataEdit->toPlainText(), QString());
    QCOMPARE(form.ScanBuffer, QString());
    desk.scan(SamplePayload);
    QCOMPARE(desk.rowCount(), 1);
}

void TestMainFormScan::quotedFieldKeepsItsCommas()
{
    DeskFixture desk;
    TMainForm& form = desk.open();
    desk.scan(QStringLiteral("01,\"a,b c\",044031800111,12345678,88.50,20190401,\"12,34\",x"));
    const QVariantMap row = desk.row(QStringLiteral("044031800111"), QStringLiteral("12345678"));
    QVERIFY(!row.isEmpty());
    QCOMPARE(row.value(QStringLiteral("校验码")).toString(), QStringLiteral("12,34"));
    QCOMPARE(form.Label_msg->text(), QStringLiteral("报销成功!"));
}

void TestMainFormScan::blankInsidePayloadShiftsFields()
{
    DeskFixture desk;
    desk.open();
    desk.scan(QStringLiteral("01,10,0440318 00111,12345678,88.50,20190401,check"));
    QCOMPARE(desk.rowCount(), 1);
    const QVariantMap row = desk.row(QStringLiteral("0440318"), QStringLiteral("00111"));
    QVERIFY(!row.isEmpty());
    QCOMPARE(row.value(QStringLiteral("开票金额")).toDouble(), 12345678.0);
    QCOMPARE(row.value(QStringLiteral("开票日期")).toString(), QStringLiteral("88.50"));
    QCOMPARE(row.value(QStringLiteral("校验码")).toString(), QStringLiteral("20190401"));
}

void TestMainFormScan::keypadEnterNeverCompletes()
{
    DeskFixture desk;
    TMainForm& form = desk.open();
    DeskKeys::type(desk.window(), SamplePayload);
    DeskKeys::click(desk.window(), Qt::Key_Enter, QStringLiteral("\r"), Qt::KeypadModifier);
    QCOMPARE(desk.rowCount(), 0);
    QCOMPARE(form.DataEdit->toPlainText(), SamplePayload);
    QVERIFY(!form.ScanBuffer.contains(QChar(13)));
    DeskKeys::click(desk.window(), Qt::Key_Return, QStringLiteral("\r"));
    QCOMPARE(desk.rowCount(), 1);
}

void TestMainFormScan::shiftRuleOnKeyEvents()
{
    DeskFixture desk;
    TMainForm& form = desk.open();
    QObject* window = desk.window();
    // Shift down, A down, A up, Shift up, then B: the A is lower-case, the B keeps its code.
    DeskKeys::send(window, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, QString());
    DeskKeys::send(window, QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"));
    DeskKeys::send(window, QEvent::KeyRelease, Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"));
    DeskKeys::send(window, QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, QString());
    DeskKeys::click(window, Qt::Key_B, QStringLiteral("b"));
    DeskKeys::click(window, Qt::Key_C, QStringLiteral("c"));
    QCOMPARE(form.ScanBuffer, QStringLiteral("aBc"));
    QCOMPARE(form.DataEdit->toPlainText(), QStringLiteral("Abc"));
    // Auto-repeat releases are not taken.
    DeskKeys::send(window, QEvent::KeyRelease, Qt::Key_D, Qt::NoModifier, QStringLiteral("d"), true);
    QCOMPARE(form.ScanBuffer, QStringLiteral("aBc"));
}

void TestMainFormScan::otherControlsGetNoKeys()
{
    DeskFixture desk({QStringLiteral("张三"), QStringLiteral("李四")});
    TMainForm& form = desk.open();
    form.ComboBox1->setFocus();
    QCOMPARE(form.ComboBox1->currentIndex(), 1);
    // Straight to the list, and through the window as the window system delivers them.
    for (QObject* target : {static_cast<QObject*>(form.ComboBox1), desk.window()}) {
        DeskKeys::click(target, Qt::Key_Up, QString());
        DeskKeys::click(target, Qt::Key_Home, QString());
        DeskKeys::type(target, QStringLiteral("z1"));
    }
    QCOMPARE(form.ComboBox1->currentIndex(), 1);
    QCOMPARE(form.CurrentBxr, QStringLiteral("李四"));
    QCOMPARE(form.DataEdit->toPlainText(), QStringLiteral("z1z1"));
    // Keys meant for the hidden manual fields go to the memo as well.
    DeskKeys::type(form.Edit_fpdm, QStringLiteral("7"));
    QCOMPARE(form.Edit_fpdm->text(), QString());
    QCOMPARE(form.DataEdit->toPlainText(), QStringLiteral("z1z17"));
}

void TestMainFormScan::strayKeyBeforeScanLandsInFieldZero()
{
    DeskFixture desk;
    desk.open();
    DeskKeys::type(desk.window(), QStringLiteral("9"));
    desk.scan(SamplePayload);
    QVERIFY(!desk.row(QStringLiteral("044031800111"), QStringLiteral("12345678")).isEmpty());
}

void TestMainFormScan::statusResetsAfterFourTicks()
{
    DeskFixture desk;
    TMainForm& form = desk.open();
    desk.scan(SamplePayload);
    for (int tick = 1; tick <= 3; ++tick) {
        form.Timer1Timer();
        QCOMPARE(form.Label_msg->text(), QStringLiteral("报销成功!"));
    }
    // A scan meanwhile starts the count again.
    desk.scan(SamplePayload);
    QCOMPARE(form.ResetTicks, 0);
    for (int tick = 1; tick <= 3; ++tick)
        form.Timer1Timer();
    QCOMPARE(form.Label_msg->text(), QStringLiteral("已报销!"));
    form.Timer1Timer();
    QCOMPARE(form.Label_msg->text(), QStringLiteral("等待扫描"));
    QCOMPARE(DeskFixture::textColour(form.Label_msg), DeskLook::DarkShadow);
    QCOMPARE(form.Label_fphm_sm->text(), QString());
    QVERIFY(!form.ResetArmed);
    QVERIFY(!form.Timer1->isActive());
}

void TestMainFormScan::nonInvoiceScanDoesNotArmReset()
{
    DeskFixture desk;
    TMainForm& form = desk.open();
    desk.scan(QStringLiteral("1,2,3"));
    QVERIFY(!form.ResetArmed);
    QVERIFY(!form.Timer1->isActive());
    for (int tick = 0; tick < 5; ++tick)
        form.Timer1Timer();
    QCOMPARE(form.Label_fphm_sm->text(), QStringLiteral("您扫的不是发票信息！"));
}

void TestMainFormScan::insertErrorShowsErrorBoxAndClears()
{
    DeskFixture desk;
    TMainForm& form = desk.open();
    const int logLines = desk.folder.logLines().size();
    desk.scan(QStringLiteral("01,10,044031800111,12345678,abc,20190401,1,x"));
    QCOMPARE(desk.rowCount(), 0);
    QCOMPARE(desk.dialogs.calls.size(), 1);
    QCOMPARE(desk.dialogs.calls[0].icon, QMessageBox::Critical);
    QVERIFY(!desk.dialogs.calls[0].text.isEmpty());
    QCOMPARE(form.Label_fphm_sm->text(), QStringLiteral("发票号码：12345678"));
    QCOMPARE(form.Label_msg->text(), QStringLiteral("等待扫描"));
    QVERIFY(!form.ResetArmed);
    QCOMPARE(form.DataEdit->toPlainText(), QString());
    QCOMPARE(form.ScanBuffer, QString());
    // Only the scan result was logged.
    QCOMPARE(desk.folder.logLines().size(), logLines + 1);
    // The next scan completes.
    desk.scan(SamplePayload);
    QCOMPARE(desk.rowCount(), 1);
}

void TestMainFormScan::brokenDatabase()
{
    DeskFixture desk;
    {
        QFile file(desk.folder.databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(4096, 'x'));
    }
    TMainForm& form = desk.open();
    // The counter: the database's message owned by the window, a log line, "0".
    QCOMPARE(form.Label_num->text(), QStringLiteral("0"));
    QCOMPARE(desk.dialogs.calls.size(), 1);
    QCOMPARE(desk.dialogs.calls[0].caption, QStringLiteral("出现异常"));
    QCOMPARE(desk.dialogs.calls[0].owner.data(), &form);
    QVERIFY(desk.folder.logLines().last().contains(QStringLiteral("获取扫描总数异常：") + desk.dialogs.calls[0].text));

    // The look-up: its message, nothing recorded and no false "已报销!".
    desk.dialogs.clear();
    desk.scan(SamplePayload);
    QCOMPARE(desk.dialogs.calls.size(), 1);
    QCOMPARE(desk.dialogs.calls[0].caption, QStringLiteral("出现异常"));
    QCOMPARE(desk.dialogs.calls[0].owner.data(), nullptr);
    QCOMPARE(form.Label_msg->text(), QStringLiteral("查询失败!"));
    QCOMPARE(form.DataEdit->toPlainText(), QString());
}

void TestMainFormScan::scannerHint()
{
    DeskFixture desk;
    const QString device = desk.devices.filePath(QStringLiteral("input5"));
    QVERIFY(QDir().mkpath(device + QStringLiteral("/capabilities")) && QDir().mkpath(device + QStringLiteral("/id")));
    auto write = [](const QString& path, const QByteArray& text) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(device + QStringLiteral("/name"), "Scanner\n");
    write(device + QStringLiteral("/id/bustype"), "0003\n");
    write(device + QStringLiteral("/capabilities/key"), "fffffffffffffffe\n");
    TMainForm& form = desk.open();
    QVERIFY(!form.Label_smq->isVisible());
    QCOMPARE(form.DeviceList, (QStringList{"00000005", "HID Keyboard Device"}));
    const QStringList log = desk.folder.logLines();
    QVERIFY(log.filter(QStringLiteral("设备名称：00000005")).size() == 1);
    QVERIFY(log.filter(QStringLiteral("设备名称：HID Keyboard Device")).size() == 1);
    form.Image_sxClick();
    QVERIFY(form.DeviceList.isEmpty());
}

QTEST_MAIN(TestMainFormScan)
#include "tst_mainform_scan.moc"
