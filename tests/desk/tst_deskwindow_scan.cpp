/*
 * Types payloads into the desk window as key events and checks what each one leaves behind: the
 * stored row, the labels and their colours, the message boxes and the log lines. A test builds its
 * own DeskFixture, opens the window and scans, so no rows or labels carry over between tests.
 * Whatever the window must find at its start, such as a damaged database or a scanner device, is
 * put in place before open(). Results are read directly after scan(), except where the store is
 * held up: there the keys are typed without waiting and waitForStore() comes later.
 */
#include "desk/DeskLook.h"
#include "tests/desk/DeskFixture.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <tuple>

// Scanning in the desk window: key events in, rows, labels and log lines out.
class TestDeskWindowScan : public QObject {
    Q_OBJECT
private slots:
    void startsInScanMode();
    void typedPayloadIsRecorded();
    void sameInvoiceAgainIsRefused();
    void sameNumberUnderAnotherCodeIsRecorded();
    void noReimburserIsRefused();
    // Qt Test does not run a slot ending in _data as a test; it calls it first and then runs the
    // slot of the same name once for each row added.
    void notAnInvoice_data();
    void notAnInvoice();
    void notAnInvoiceShapeIsReported_data();
    void notAnInvoiceShapeIsReported();
    void fullyDigitalInvoice();
    void quotedFieldKeepsItsCommas();
    void otherControlsGetNoKeys();
    void strayKeyBeforeScanLandsInFieldZero();
    void statusResetsAfterFourTicks();
    void nonInvoiceScanIsClearedAfterFourTicks();
    void refusalStaysUntilTheNextScan();
    void slowStoreKeepsPaintingAndQueuesScans();
    void insertErrorShowsErrorBoxAndClears();
    void brokenDatabase();
    void scannerHint();
};

void TestDeskWindowScan::startsInScanMode()
{
    DeskFixture desk({QStringLiteral("张三"), QStringLiteral("李四")});
    DeskWindow& form = desk.open();
    QCOMPARE(form.windowTitle(), QStringLiteral("电子发票核销"));
    QCOMPARE(form.size(), QSize(567, 328));
    QVERIFY(desk.child<QWidget>("scanPanel")->isVisible());
    QVERIFY(!desk.child<QWidget>("manualPanel")->isVisible());
    QCOMPARE(desk.child<DeskTabBar>("modeTabs")->currentIndex(), DeskTabBar::ScanTab);
    QCOMPARE(desk.child<QLabel>("scanStatusLabel")->text(), QStringLiteral("等待扫描"));
    QCOMPARE(desk.child<QLabel>("scannedNumberLabel")->text(), QString());
    QCOMPARE(desk.child<QLabel>("scanCountLabel")->text(), QStringLiteral("0"));
    // Of the two reimbursers given, the last one is selected at the start.
    // otherControlsGetNoKeys() relies on this when it expects index 1.
    QCOMPARE(desk.child<QComboBox>("reimburserList")->currentText(), QStringLiteral("李四"));
    QCOMPARE(desk.currentReimburser(), QStringLiteral("李四"));
    QVERIFY(desk.scanMode());
    QVERIFY(desk.capturingKeys());
    // There is no outcome to clear yet, so the timer that returns the labels to waiting must not
    // run.
    QVERIFY(!desk.child<QTimer>("resetTimer")->isActive());
    // The count is written in the same colour the window's palette uses for its background. Read
    // it through text(); a change of this colour would make the number stand out on the window.
    QCOMPARE(DeskFixture::textColour(desk.child<QLabel>("scanCountLabel")), DeskLook::WindowColour);
    QVERIFY(desk.child<QLabel>("scannerHintLabel")->isVisible());
    const QStringList log = desk.folder.logLines();
    QVERIFY(log.filter(QStringLiteral("===================扫描枪监听开始===================")).size() == 1);
    // Log lines are compared by their end, because what stands before the two spaces differs from
    // run to run.
    QVERIFY(log.last().endsWith(QStringLiteral("  扫描录入")));
}

void TestDeskWindowScan::typedPayloadIsRecorded()
{
    DeskFixture desk({QStringLiteral("张三")});
    desk.open();
    // The fields are split at commas and counted from zero: 2 is the invoice code, 3 the number, 4
    // the amount, 5 the date and 6 the check code. The columns compared below come from these
    // positions.
    desk.scan(SamplePayload);

    const QVariantMap row = desk.row(QStringLiteral("044031800111"), QStringLiteral("12345678"));
    QVERIFY(!row.isEmpty());
    // 0 is the value a scanned row carries here, whichever entry page was showing when the scan
    // came in.
    QCOMPARE(row.value(QStringLiteral("报销方式")).toInt(), 0);
    QCOMPARE(row.value(QStringLiteral("报销人")).toString(), QStringLiteral("张三"));
    QCOMPARE(row.value(QStringLiteral("开票金额")).toDouble(), 88.50);
    QCOMPARE(row.value(QStringLiteral("开票日期")).toString(), QStringLiteral("20190401"));
    QCOMPARE(row.value(QStringLiteral("校验码")).toString(), QStringLiteral("12345678901234567890"));
    QVERIFY(
        QDateTime::fromString(row.value(QStringLiteral("报销时间")).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            .secsTo(QDateTime::currentDateTime()) < 60);

    QCOMPARE(desk.child<QLabel>("scannedNumberLabel")->text(), QStringLiteral("发票号码：12345678"));
    QCOMPARE(desk.child<QLabel>("scanStatusLabel")->text(), QStringLiteral("报销成功!"));
    QCOMPARE(DeskFixture::textColour(desk.child<QLabel>("scanStatusLabel")), DeskLook::DarkShadow);
    QCOMPARE(desk.child<QLabel>("scanCountLabel")->text(), QStringLiteral("1"));
    // The collected keys must be gone once a scan is handled, or they would become the start of
    // the next payload.
    QCOMPARE(desk.pendingScanText(), QString());
    QCOMPARE(desk.pendingScanText(), QString());
    QVERIFY(desk.child<QTimer>("resetTimer")->isActive());
    QVERIFY(desk.child<QTimer>("resetTimer")->isActive());
    QVERIFY(desk.dialogs.calls.isEmpty());

    const QStringList log = desk.folder.logLines();
    // Checked first because the next line indexes the second last entry; a failed QCOMPARE leaves
    // the test before that happens.
    QCOMPARE(log.size() >= 2, true);
    QVERIFY(log[log.size() - 2].endsWith(QStringLiteral("  扫描结果：") + SamplePayload));
    QVERIFY(log.last().endsWith(QStringLiteral("  报销成功发票信息：044031800111-12345678")));
}

void TestDeskWindowScan::sameInvoiceAgainIsRefused()
{
    DeskFixture desk({QStringLiteral("张三")});
    desk.open();
    desk.scan(SamplePayload);
    // Taken between the two scans, so that the lines of the second one can be counted exactly.
    const int logLines = desk.folder.logLines().size();
    desk.scan(SamplePayload);
    // The second scan adds no row: code and number together identify an invoice, and this pair is
    // already stored.
    QCOMPARE(desk.rowCount(), 1);
    QCOMPARE(desk.child<QLabel>("scanStatusLabel")->text(), QStringLiteral("已报销!"));
    QCOMPARE(DeskFixture::textColour(desk.child<QLabel>("scanStatusLabel")), DeskLook::Red);
    // When it was recorded, and for whom.
    const QString when = desk.row(QStringLiteral("044031800111"), QStringLiteral("12345678"))
                             .value(QStringLiteral("报销时间"))
                             .toString()
                             .left(16);
    // The label shows the stored time cut to 16 characters, that is to the minute: 2019-04-01
    // 09:30:15 becomes 2019-04-01 09:30.
    QCOMPARE(desk.child<QLabel>("previousReimbursementLabel")->text(), when + QStringLiteral(" 张三"));
    QCOMPARE(desk.child<QLabel>("scannedNumberLabel")->text(), QStringLiteral("发票号码：12345678"));
    QCOMPARE(desk.child<QLabel>("scanCountLabel")->text(), QStringLiteral("1"));
    QCOMPARE(desk.pendingScanText(), QString());
    // The scan result, and the refusal with when and for whom.
    const QStringList log = desk.folder.logLines();
    QCOMPARE(log.size(), logLines + 2);
    QVERIFY(log[log.size() - 2].contains(QStringLiteral("扫描结果：")));
    QVERIFY(log.last().endsWith(
        QStringLiteral("  已报销发票信息：044031800111-12345678（") + when + QStringLiteral(" 张三）")));
}

// The number alone does not make a duplicate. Both scans carry 12345678, but under the codes
// 044031800111 and 044031800222, so both are stored and counted.
void TestDeskWindowScan::sameNumberUnderAnotherCodeIsRecorded()
{
    DeskFixture desk({QStringLiteral("张三")});
    desk.open();
    desk.scan(SamplePayload);
    desk.scan(QStringLiteral("01,10,044031800222,12345678,10.00,20190401,1,x"));
    QCOMPARE(desk.rowCount(), 2);
    QCOMPARE(desk.child<QLabel>("scanStatusLabel")->text(), QStringLiteral("报销成功!"));
    QCOMPARE(desk.child<QLabel>("scanCountLabel")->text(), QStringLiteral("2"));
}

// An empty bxr.txt: refused as manual entry refuses, and recorded once a reimburser is added.
void TestDeskWindowScan::noReimburserIsRefused()
{
    DeskFixture desk;
    desk.open();
    const int logLines = desk.folder.logLines().size();
    desk.scan(SamplePayload);
    QCOMPARE(desk.rowCount(), 0);
    QCOMPARE(desk.dialogs.messageTexts(), QStringList {QStringLiteral("请选择报销人！")});
    QCOMPARE(desk.dialogs.calls[0].owner.data(), desk.form.get());
    QCOMPARE(desk.child<QLabel>("scanStatusLabel")->text(), QStringLiteral("未记录!"));
    QCOMPARE(DeskFixture::textColour(desk.child<QLabel>("scanStatusLabel")), DeskLook::Red);
    QCOMPARE(desk.child<QLabel>("scannedNumberLabel")->text(), QStringLiteral("发票号码：12345678"));
    // The label that otherwise tells when and for whom an invoice was recorded gives the reason
    // for this refusal.
    QCOMPARE(desk.child<QLabel>("previousReimbursementLabel")->text(), QStringLiteral("请选择报销人！"));
    // The refusal has to stay readable, so no countdown is started for it.
    QVERIFY(!desk.child<QTimer>("resetTimer")->isActive());
    QCOMPARE(desk.child<QLabel>("scanCountLabel")->text(), QStringLiteral("0"));
    const QStringList log = desk.folder.logLines();
    QCOMPARE(log.size(), logLines + 2);
    QVERIFY(log.last().endsWith(QStringLiteral("  扫描未记录：044031800111-12345678，请选择报销人！")));

    // The window takes up the new reimburser while it is open. Scanning the same invoice then
    // succeeds, which also shows that the refused scan left nothing behind to count as a
    // duplicate.
    desk.child<Reimbursers>("reimbursers")->add(QStringLiteral("张三"));
    desk.scan(SamplePayload);
    QCOMPARE(
        desk.row(QStringLiteral("044031800111"), QStringLiteral("12345678")).value(QStringLiteral("报销人")).toString(),
        QStringLiteral("张三"));
    QCOMPARE(desk.child<QLabel>("scanStatusLabel")->text(), QStringLiteral("报销成功!"));
}

void TestDeskWindowScan::notAnInvoice_data()
{
    QTest::addColumn<QString>("payload");
    // One field short: the payload ends with the date in field 5, so field 6, the check code, is
    // missing. Seven fields pass this first check and are judged by their content, as in
    // notAnInvoiceShapeIsReported().
    QTest::newRow("six fields") << QStringLiteral("01,10,044031800111,12345678,88.50,20190401");
    QTest::newRow("Enter alone") << QString();
    QTest::newRow("a plain bar code") << QStringLiteral("6901234567892");
}

void TestDeskWindowScan::notAnInvoice()
{
    QFETCH(QString, payload);
    // No reimburser is given on purpose: the payload is judged before one is needed, so the label
    // reports a wrong scan and not a missing person.
    DeskFixture desk;
    desk.open();
    const int logLines = desk.folder.logLines().size();
    desk.scan(payload);
    QCOMPARE(desk.child<QLabel>("scannedNumberLabel")->text(), QStringLiteral("您扫的不是发票信息！"));
    QCOMPARE(desk.child<QLabel>("scanStatusLabel")->text(), QStringLiteral("等待扫描"));
    QCOMPARE(desk.rowCount(), 0);
    const QStringList log = desk.folder.logLines();
    // A payload with too few fields gets one log line. The line with the scan result is written
    // once the field count is met, so it must not appear here.
    QCOMPARE(log.size(), logLines + 1);
    QVERIFY(log.last().endsWith(QStringLiteral("  扫描的不是发票信息：") + payload));
    QCOMPARE(desk.pendingScanText(), QString());
    QCOMPARE(desk.pendingScanText(), QString());
}

// These rows have enough fields but contents that do not fit their positions. An empty code is
// refused with the 8-digit number used here, while fullyDigitalInvoice() shows it accepted with a
// 20-digit one.
void TestDeskWindowScan::notAnInvoiceShapeIsReported_data()
{
    QTest::addColumn<QString>("payload");
    QTest::newRow("empty code") << QStringLiteral("01,10,,12345678,88.50,20190401,1");
    QTest::newRow("empty number") << QStringLiteral("01,10,044031800111,,88.50,20190401,1");
    // A blank ends a field: every later field shifts by one.
    QTest::newRow("blank inside") << QStringLiteral("01,10,0440318 00111,12345678,88.50,20190401,check");
    // The leading comma makes field 0 empty and moves the rest up: field 2 becomes 10, field 3 the
    // invoice code, field 4 12345678 and field 5 88.50, which is no date.
    QTest::newRow("stray comma before") << QStringLiteral(",01,10,044031800111,12345678,88.50,20190401,1");
    QTest::newRow("amount not a number") << QStringLiteral("01,10,044031800111,12345678,abc,20190401,1,x");
}

// Stored nothing, reported, logged, and the desk takes the next scan.
void TestDeskWindowScan::notAnInvoiceShapeIsReported()
{
    QFETCH(QString, payload);
    DeskFixture desk({QStringLiteral("张三")});
    desk.open();
    const int logLines = desk.folder.logLines().size();
    desk.scan(payload);
    QCOMPARE(desk.rowCount(), 0);
    QCOMPARE(desk.child<QLabel>("scannedNumberLabel")->text(), QStringLiteral("您扫的不是发票信息！"));
    QCOMPARE(desk.child<QLabel>("scanStatusLabel")->text(), QStringLiteral("等待扫描"));
    const QStringList log = desk.folder.logLines();
    // Two lines, unlike in notAnInvoice(): the payload is first logged as a scan result and then
    // reported as no invoice.
    QCOMPARE(log.size(), logLines + 2);
    QVERIFY(log[log.size() - 2].endsWith(QStringLiteral("  扫描结果：") + payload));
    QVERIFY(log.last().endsWith(QStringLiteral("  扫描的不是发票信息：") + payload));
    QVERIFY(desk.dialogs.calls.isEmpty());
    QCOMPARE(desk.pendingScanText(), QString());
    QCOMPARE(desk.pendingScanText(), QString());
    // A good scan straight afterwards is stored, so nothing of the refused payload is left in
    // front of it.
    desk.scan(SamplePayload);
    QCOMPARE(desk.rowCount(), 1);
}

void TestDeskWindowScan::fullyDigitalInvoice()
{
    DeskFixture desk({QStringLiteral("张三")});
    desk.open();
    // Fields 2 and 6 are empty, so there is neither an invoice code nor a check code. The number
    // in field 3 has 20 digits.
    const QString payload = QStringLiteral("01,32,,24442000000012345678,112.00,20230215,,74AE");
    desk.scan(payload);
    const QVariantMap row = desk.row(QString(), QStringLiteral("24442000000012345678"));
    QVERIFY(!row.isEmpty());
    QCOMPARE(row.value(QStringLiteral("发票代码")).toString(), QString());
    // toString() gives an empty string for a database NULL as well, so this second check is what
    // proves that an empty text was stored. An SQL comparison with = would not find a NULL code
    // again.
    QVERIFY(!row.value(QStringLiteral("发票代码")).isNull());
    QCOMPARE(row.value(QStringLiteral("开票金额")).toDouble(), 112.0);
    QCOMPARE(row.value(QStringLiteral("开票日期")).toString(), QStringLiteral("20230215"));
    QCOMPARE(row.value(QStringLiteral("校验码")).toString(), QString());
    QVERIFY(!row.value(QStringLiteral("校验码")).isNull());
    QCOMPARE(desk.child<QLabel>("scanStatusLabel")->text(), QStringLiteral("报销成功!"));
    QCOMPARE(desk.child<QLabel>("scannedNumberLabel")->text(), QStringLiteral("发票号码：24442000000012345678"));
    // Code and number are joined by a hyphen, so with an empty code the entry starts with the
    // hyphen.
    QVERIFY(desk.folder.logLines().last().endsWith(QStringLiteral("  报销成功发票信息：-24442000000012345678")));

    // The look-up for duplicates has to match on an empty code too, otherwise this scan would add
    // a second row.
    desk.scan(payload);
    QCOMPARE(desk.rowCount(), 1);
    QCOMPARE(desk.child<QLabel>("scanStatusLabel")->text(), QStringLiteral("已报销!"));
    const QString when = row.value(QStringLiteral("报销时间")).toString().left(16);
    QCOMPARE(desk.child<QLabel>("previousReimbursementLabel")->text(), when + QStringLiteral(" 张三"));
}

void TestDeskWindowScan::quotedFieldKeepsItsCommas()
{
    DeskFixture desk({QStringLiteral("张三")});
    desk.open();
    // The quotes keep commas and the blank inside a field: field 1 is a,b c and field 6 is 12,34.
    // Split at those characters, the code would move from field 2 to field 4 and the payload would
    // be refused.
    desk.scan(QStringLiteral("01,\"a,b c\",044031800111,12345678,88.50,20190401,\"12,34\",x"));
    const QVariantMap row = desk.row(QStringLiteral("044031800111"), QStringLiteral("12345678"));
    QVERIFY(!row.isEmpty());
    QCOMPARE(row.value(QStringLiteral("校验码")).toString(), QStringLiteral("12,34"));
    QCOMPARE(desk.child<QLabel>("scanStatusLabel")->text(), QStringLiteral("报销成功!"));
}

void TestDeskWindowScan::otherControlsGetNoKeys()
{
    DeskFixture desk({QStringLiteral("张三"), QStringLiteral("李四")});
    desk.open();
    desk.child<QComboBox>("reimburserList")->setFocus();
    QCOMPARE(desk.child<QComboBox>("reimburserList")->currentIndex(), 1);
    // Straight to the list, and through the window as the window system delivers them.
    for (QObject* target : {static_cast<QObject*>(desk.child<QComboBox>("reimburserList")), desk.window()}) {
        // Up and Home would both move the list from index 1 to index 0 if they reached it. They
        // carry no text, so they add nothing to the collected keys either.
        DeskKeys::click(target, Qt::Key_Up, QString());
        DeskKeys::click(target, Qt::Key_Home, QString());
        DeskKeys::type(target, QStringLiteral("z1"));
    }
    QCOMPARE(desk.child<QComboBox>("reimburserList")->currentIndex(), 1);
    QCOMPARE(desk.currentReimburser(), QStringLiteral("李四"));
    // Both rounds of the loop left their z1, as no Enter came to end the payload. The order of
    // arrival is kept.
    QCOMPARE(desk.pendingScanText(), QStringLiteral("z1z1"));
    // Keys meant for the hidden manual fields go to the memo as well.
    DeskKeys::type(desk.child<QLineEdit>("invoiceCodeEdit"), QStringLiteral("7"));
    QCOMPARE(desk.child<QLineEdit>("invoiceCodeEdit")->text(), QString());
    QCOMPARE(desk.pendingScanText(), QStringLiteral("z1z17"));
}

void TestDeskWindowScan::strayKeyBeforeScanLandsInFieldZero()
{
    DeskFixture desk({QStringLiteral("张三")});
    desk.open();
    // A stray character merely lengthens field 0, for instance 01 to 901, and the fields that are
    // stored keep their places. A stray comma would shift them all.
    DeskKeys::type(desk.window(), QStringLiteral("9"));
    desk.scan(SamplePayload);
    QVERIFY(!desk.row(QStringLiteral("044031800111"), QStringLiteral("12345678")).isEmpty());
}

void TestDeskWindowScan::statusResetsAfterFourTicks()
{
    DeskFixture desk({QStringLiteral("张三")});
    desk.open();
    auto* timer = desk.child<QTimer>("resetTimer");
    // Shortened before the scan starts the timer, so that four ticks take about 80 ms.
    timer->setInterval(20);
    auto* status = desk.child<QLabel>("scanStatusLabel");
    // Created before the scan, so that it is already listening when the timer starts.
    QSignalSpy ticks(timer, &QTimer::timeout);
    desk.scan(SamplePayload);
    for (int tick = 1; tick <= 3; ++tick) {
        QVERIFY(ticks.wait(5000));
        QCOMPARE(status->text(), QStringLiteral("报销成功!"));
    }
    // A scan meanwhile starts the count again.
    desk.scan(QStringLiteral("01,10,044031800222,12345678,10.00,20190401,1,x"));
    // If the second scan did not restart the count, the first tick of this loop would be the
    // fourth since the first scan and would already clear the status.
    for (int tick = 1; tick <= 3; ++tick) {
        QVERIFY(ticks.wait(5000));
        QCOMPARE(status->text(), QStringLiteral("报销成功!"));
    }
    // The fourth tick clears the status and the number label together and stops the timer, which
    // then stays idle until another outcome starts it.
    QVERIFY(ticks.wait(5000));
    QCOMPARE(status->text(), QStringLiteral("等待扫描"));
    QCOMPARE(DeskFixture::textColour(status), DeskLook::DarkShadow);
    QCOMPARE(desk.child<QLabel>("scannedNumberLabel")->text(), QString());
    QVERIFY(!timer->isActive());
}

// One outcome at a time: a payload that is no invoice's replaces the last
// outcome, and goes like it four ticks later.
void TestDeskWindowScan::nonInvoiceScanIsClearedAfterFourTicks()
{
    DeskFixture desk({QStringLiteral("张三")});
    desk.open();
    auto* timer = desk.child<QTimer>("resetTimer");
    timer->setInterval(20);
    desk.scan(SamplePayload);
    QCOMPARE(desk.child<QLabel>("scanStatusLabel")->text(), QStringLiteral("报销成功!"));
    desk.scan(QStringLiteral("1,2,3"));
    QCOMPARE(desk.child<QLabel>("scanStatusLabel")->text(), QStringLiteral("等待扫描"));
    QCOMPARE(desk.child<QLabel>("scannedNumberLabel")->text(), QStringLiteral("您扫的不是发票信息！"));
    // The status already reads as waiting, but the timer must still run, because the message in
    // the number label has to be cleared too.
    QVERIFY(timer->isActive());
    QTRY_COMPARE(desk.child<QLabel>("scannedNumberLabel")->text(), QString());
    QCOMPARE(desk.child<QLabel>("scanStatusLabel")->text(), QStringLiteral("等待扫描"));
}

// "已报销!" with when and for whom stays until the next scan.
void TestDeskWindowScan::refusalStaysUntilTheNextScan()
{
    DeskFixture desk({QStringLiteral("张三")});
    desk.open();
    auto* timer = desk.child<QTimer>("resetTimer");
    // Four ticks now take 20 ms, so the wait of 100 ms below is ample for a reset. The first scan
    // starts the timer; the refusal that follows must stop it, or its text would be gone by then.
    timer->setInterval(5);
    desk.scan(SamplePayload);
    desk.scan(SamplePayload);
    QTest::qWait(100);
    QCOMPARE(desk.child<QLabel>("scanStatusLabel")->text(), QStringLiteral("已报销!"));
    QVERIFY(desk.child<QLabel>("previousReimbursementLabel")->text().endsWith(QStringLiteral(" 张三")));
    QCOMPARE(desk.child<QLabel>("scannedNumberLabel")->text(), QStringLiteral("发票号码：12345678"));
    desk.scan(QStringLiteral("01,10,044031800222,12345678,10.00,20190401,1,x"));
    QCOMPARE(desk.child<QLabel>("scanStatusLabel")->text(), QStringLiteral("报销成功!"));
    // A new outcome replaces the whole of the last one, including the time and name of the earlier
    // refusal.
    QCOMPARE(desk.child<QLabel>("previousReimbursementLabel")->text(), QString());
}

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on, so the watched widget still paints itself.
        return false;
    }
};

}  // namespace

// Another program holds the database's write lock for two seconds: the
// window keeps painting, says it is waiting, and records every scan typed
// meanwhile in the order typed.
void TestDeskWindowScan::slowStoreKeepsPaintingAndQueuesScans()
{
    DeskFixture desk({QStringLiteral("张三")});
    desk.open();
    auto* status = desk.child<QLabel>("scanStatusLabel");
    EngineShell holder(desk.folder.databasePath());
    // A plain BEGIN takes no lock in SQLite; the first write after it does.
    holder.execute(QStringLiteral("BEGIN"));
    // Sets the column to its own value: no data changes, but the write lock is taken and held
    // until COMMIT.
    holder.run(QStringLiteral("UPDATE 发票报销 SET 报销人 = 报销人"));
    bool released = false;
    // The lock is released by a timer on the window's own thread. If the window blocked that
    // thread while waiting for the database, the COMMIT could not run, so the test also depends on
    // the event loop staying alive.
    QTimer::singleShot(2000, [&] {
        holder.execute(QStringLiteral("COMMIT"));
        released = true;
    });
    // Deliberately out of numerical order, so that the order typed cannot be confused with a
    // sorted one.
    const QStringList numbers {QStringLiteral("30000001"), QStringLiteral("10000002"), QStringLiteral("20000003")};
    for (const QString& number : numbers)
        DeskKeys::type(desk.window(), QStringLiteral("01,10,044031800111,%1,1.00,20190401,1,x").arg(number), true);
    // The first scan is now waiting for the lock, with the other two behind it.
    QTRY_COMPARE(status->text(), QStringLiteral("查询中…"));
    PaintCounter counter;
    status->installEventFilter(&counter);
    // Asks for a repaint, which is delivered through the event loop. Counting starts after the
    // waiting text has appeared, so earlier paints do not satisfy the check.
    status->update();
    QTRY_VERIFY(counter.paints > 0);
    // The paint proves something only if it came while the lock was still held.
    QVERIFY(!released);
    QCOMPARE(desk.rowCount(), 0);

    desk.waitForStore();
    QVERIFY(released);
    EngineShell reader(desk.folder.databasePath());
    // rowid grows with each insert into this table, so sorting by it gives the order in which the
    // scans were stored.
    QSqlQuery query = reader.run(QStringLiteral("SELECT 发票号码 FROM 发票报销 ORDER BY rowid"));
    QStringList stored;
    while (query.next())
        stored.append(query.value(0).toString());
    QCOMPARE(stored, numbers);
    QCOMPARE(status->text(), QStringLiteral("报销成功!"));
    // The labels show the outcome of the scan typed last, while the count covers all three.
    QCOMPARE(desk.child<QLabel>("scannedNumberLabel")->text(), QStringLiteral("发票号码：20000003"));
    QCOMPARE(desk.child<QLabel>("scanCountLabel")->text(), QStringLiteral("3"));
}

void TestDeskWindowScan::insertErrorShowsErrorBoxAndClears()
{
    DeskFixture desk({QStringLiteral("张三")});
    desk.open();
    // The database refuses every new row, as a full disk would.
    EngineShell(desk.folder.databasePath())
        .execute(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON 发票报销 BEGIN SELECT RAISE(ABORT, 'no room'); END"));
    // The trigger is created after the window has opened and stops inserts alone. The look-up for
    // duplicates still works, so the scan gets as far as storing its row, unlike in
    // brokenDatabase().
    const int logLines = desk.folder.logLines().size();
    desk.scan(SamplePayload);
    QCOMPARE(desk.rowCount(), 0);
    QCOMPARE(desk.dialogs.calls.size(), 1);
    QCOMPARE(desk.dialogs.calls[0].icon, QMessageBox::Critical);
    QVERIFY(!desk.dialogs.calls[0].text.isEmpty());
    QCOMPARE(desk.child<QLabel>("scannedNumberLabel")->text(), QStringLiteral("发票号码：12345678"));
    QCOMPARE(desk.child<QLabel>("scanStatusLabel")->text(), QStringLiteral("等待扫描"));
    // The status is back to waiting at once, so there is no countdown; the invoice number stays on
    // view to tell which scan failed.
    QVERIFY(!desk.child<QTimer>("resetTimer")->isActive());
    QCOMPARE(desk.pendingScanText(), QString());
    // The scan result, and the database's refusal with its text.
    QCOMPARE(desk.folder.logLines().size(), logLines + 2);
    QVERIFY(desk.folder.logLines().last().endsWith(QStringLiteral("扫描记录失败：") + desk.dialogs.calls[0].text));
    // The next scan completes.
    EngineShell(desk.folder.databasePath()).execute(QStringLiteral("DROP TRIGGER refuse"));
    // The same invoice is accepted now, so the failed attempt was not remembered as recorded.
    desk.scan(SamplePayload);
    QCOMPARE(desk.rowCount(), 1);
}

void TestDeskWindowScan::brokenDatabase()
{
    DeskFixture desk({QStringLiteral("张三")});
    {
        // The inner block closes the file before the window opens it. The 4096 bytes do not begin
        // with the header of an SQLite database, so reading it fails already at the first count.
        QFile file(desk.folder.databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(4096, 'x'));
    }
    DeskWindow& form = desk.open();
    // The counter: the database's message owned by the window, a log line, "0".
    QCOMPARE(desk.child<QLabel>("scanCountLabel")->text(), QStringLiteral("0"));
    QCOMPARE(desk.dialogs.calls.size(), 1);
    QCOMPARE(desk.dialogs.calls[0].caption, QStringLiteral("出现异常"));
    // The counter's message belongs to the window, whereas the one from the look-up further down
    // has no owner.
    QCOMPARE(desk.dialogs.calls[0].owner.data(), &form);
    QVERIFY(desk.folder.logLines().last().contains(QStringLiteral("获取扫描总数异常：") + desk.dialogs.calls[0].text));

    // The look-up: its message, nothing recorded and no false "已报销!".
    desk.dialogs.clear();
    desk.scan(SamplePayload);
    QCOMPARE(desk.dialogs.calls.size(), 1);
    QCOMPARE(desk.dialogs.calls[0].caption, QStringLiteral("出现异常"));
    QCOMPARE(desk.dialogs.calls[0].owner.data(), nullptr);
    // A failed look-up is a third result beside found and not found. Treated as found, it would
    // claim that the invoice was already reimbursed.
    QCOMPARE(desk.child<QLabel>("scanStatusLabel")->text(), QStringLiteral("查询失败!"));
    QCOMPARE(desk.pendingScanText(), QString());
}

void TestDeskWindowScan::scannerHint()
{
    DeskFixture desk;
    // A device is a folder with its name, bus type and key capabilities in small text files, laid
    // out as Linux does under its input class.
    const QString device = desk.devices.filePath(QStringLiteral("input5"));
    QVERIFY(QDir().mkpath(device + QStringLiteral("/capabilities")) && QDir().mkpath(device + QStringLiteral("/id")));
    // A QVERIFY that fails in here returns from the lambda alone; the test is marked as failed but
    // carries on with its next line.
    auto write = [](const QString& path, const QByteArray& text) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(device + QStringLiteral("/name"), "Scanner\n");
    write(device + QStringLiteral("/id/bustype"), "0003\n");
    write(device + QStringLiteral("/capabilities/key"), "fffffffffffffffe\n");
    // The devices are checked as the window opens, so the files have to exist by now.
    desk.open();
    QVERIFY(!desk.child<QLabel>("scannerHintLabel")->isVisible());
    const QStringList log = desk.folder.logLines();
    // The folder input5 appears in the log by its number, padded to eight digits.
    QVERIFY(log.filter(QStringLiteral("设备名称：00000005")).size() == 1);
    QVERIFY(log.filter(QStringLiteral("设备名称：HID Keyboard Device")).size() == 1);
    // Every return to scan entry checks the devices again.
    desk.click("manualTab");
    desk.click("scanTab");
    // One line comes from opening the window and the second from going back to the scan tab.
    QVERIFY(desk.folder.logLines().filter(QStringLiteral("设备名称：00000005")).size() == 2);
}

// Creates the application object that widgets need and then runs the tests. The class with
// Q_OBJECT is declared in this source, so the output of moc has to be included after it.
QTEST_MAIN(TestDeskWindowScan)
#include "tst_deskwindow_scan.moc"
