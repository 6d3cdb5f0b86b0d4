/*
 * Drives a whole desk window through typed invoice entry and checks what it leaves in the
 * database, the log, the labels and the list of recorded dialogs. A test builds its own
 * DeskFixture, opens the window, switches to the manual tab where needed, fills widgets found by
 * object name and submits. Message boxes and the records window arrive in desk.dialogs.calls in
 * the order they were raised, and formHandler stands in for the operator while such a window is
 * open. The later tests cover the border with scanning: when keys are captured, and what happens
 * to a scan typed into the wrong place.
 */
#include "gui/DatePicker.h"
#include "tests/desk/DeskFixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

// Manual entry, switching modes and the link to the records window.
class TestDeskWindowManual : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs private slots by itself, in the order declared here, so a new test only has to
    // be added to this list and defined.
    void switchingModes();
    void brightTabDoesNothing();
    // A slot whose name ends in _data runs first and supplies the rows; the slot without the
    // suffix then runs once for each row, with a new fixture every time.
    void refusedSubmissions_data();
    void refusedSubmissions();
    void newInvoiceIsRecorded();
    void fullyDigitalInvoiceIsRecorded();
    void sameInvoiceAgain();
    void scannedThenTyped();
    void insertErrorKeepsTheEdits();
    void editsTakeDigitsOnly();
    void datePickerOpensOnItsArrowOnly_data();
    void datePickerOpensOnItsArrowOnly();
    void datePickerIgnoresTheWheelAndEndsToday();
    void recordsWindowFromScanMode();
    void recordsWindowFromManualMode();
    void scanTypedIntoManualEntryIsRecorded_data();
    void scanTypedIntoManualEntryIsRecorded();
    void scanTypedIntoTheRecordsWindowIsRefused();
};

using DeskKeys::typeAtPace;

// Of two names the last, 李四, is current at the start, so picking index 0 (张三) below is a real
// change that can be followed from one list to the other.
void TestDeskWindowManual::switchingModes()
{
    DeskFixture desk({QStringLiteral("张三"), QStringLiteral("李四")});
    desk.open();
    // A past date is set while the manual panel is still hidden. Switching to manual must put it
    // back to today, which would go unnoticed had the picker been left alone.
    desk.child<QDateEdit>("invoiceDateEdit")->setDate(QDate(2019, 4, 1));
    desk.click("manualTab");
    QVERIFY(!desk.child<QWidget>("scanPanel")->isVisible() && desk.child<QWidget>("manualPanel")->isVisible());
    QCOMPARE(desk.child<DeskTabBar>("modeTabs")->currentIndex(), DeskTabBar::ManualTab);
    QCOMPARE(desk.child<QDateEdit>("invoiceDateEdit")->date(), QDate::currentDate());
    // Manual mode has to release the keyboard capture, or digits typed into the fields would be
    // taken as a scan.
    QVERIFY(!desk.capturingKeys() && !desk.scanMode());
    QCOMPARE(desk.child<QLabel>("manualCountLabel")->text(), QStringLiteral("0"));
    QVERIFY(desk.folder.logLines().last().endsWith(QStringLiteral("  手动录入")));

    // A choice in the manual list becomes current and is selected in the scan list on return.
    desk.child<QComboBox>("manualReimburserList")->setCurrentIndex(0);
    // QComboBox emits activated only when a user picks an item, not on setCurrentIndex(), so the
    // signal is sent by hand. Without it the window would not learn of the choice here.
    emit desk.child<QComboBox>("manualReimburserList")->activated(0);
    QCOMPARE(desk.currentReimburser(), QStringLiteral("张三"));
    // The hidden scan list still shows the old name at this point; it is brought into line only by
    // the return to the scan tab.
    QCOMPARE(desk.child<QComboBox>("reimburserList")->currentText(), QStringLiteral("李四"));
    desk.click("scanTab");
    QCOMPARE(desk.child<QComboBox>("reimburserList")->currentText(), QStringLiteral("张三"));
    QVERIFY(desk.capturingKeys() && desk.scanMode());

    // Entries keep their contents across switches.
    desk.click("manualTab");
    // Unlike the date, which is reset on entering manual mode, a half-typed code has to survive
    // leaving and coming back.
    QTest::keyClicks(desk.child<QLineEdit>("invoiceCodeEdit"), QStringLiteral("0440"));
    desk.click("scanTab");
    desk.click("manualTab");
    QCOMPARE(desk.child<QLineEdit>("invoiceCodeEdit")->text(), QStringLiteral("0440"));
}

void TestDeskWindowManual::brightTabDoesNothing()
{
    DeskFixture desk;
    desk.open();
    // The number of log lines is noted first because a real switch writes one; a click on the tab
    // already showing must leave it unchanged.
    const int logLines = desk.folder.logLines().size();
    desk.click("scanTab");
    QVERIFY(desk.scanMode() && desk.child<QWidget>("scanPanel")->isVisible());
    QCOMPARE(desk.folder.logLines().size(), logLines);
    desk.click("manualTab");
    QVERIFY(!desk.scanMode() && desk.child<QWidget>("manualPanel")->isVisible());
    desk.click("manualTab");
    QVERIFY(!desk.scanMode() && desk.child<QWidget>("manualPanel")->isVisible());
    // The mouse wheel over the tabs does not change the mode.
    auto* tabs = desk.child<DeskTabBar>("modeTabs");
    // A plain QTabBar changes tab on the wheel. The event carries an angle delta of 120, one notch
    // of an ordinary wheel, and sendEvent() delivers it at once, so the mode can be checked on the
    // next line.
    QWheelEvent wheel(tabs->rect().center(), tabs->mapToGlobal(tabs->rect().center()), {}, {0, 120}, Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(tabs, &wheel);
    QVERIFY(!desk.scanMode());
}

// Each row breaks a single rule and keeps the rest valid, so the message names the rule under
// test. A code may be left out only with a 20-digit number: with 19 digits the missing code is
// reported, while with 20 digits the check passes on to the missing reimburser.
void TestDeskWindowManual::refusedSubmissions_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("withReimburser");
    QTest::addColumn<QString>("typedDate");  // over the picker's whole text, when not empty
    QTest::addColumn<QString>("message");
    QTest::newRow("no code") << ""
                             << "12345678" << true << ""
                             << "请输入发票代码！";
    QTest::newRow("9-digit code") << "044031800"
                                  << "12345678" << true << ""
                                  << "请输入正确的发票代码！";
    QTest::newRow("no number") << "044031800111"
                               << "" << true << ""
                               << "请输入发票号码！";
    QTest::newRow("7-digit number") << "044031800111"
                                    << "1234567" << true << ""
                                    << "请输入正确的发票号码！";
    QTest::newRow("no reimburser") << "044031800111"
                                   << "12345678" << false << ""
                                   << "请选择报销人！";
    QTest::newRow("no code, 19-digit number") << ""
                                              << "2444200000001234567" << true << ""
                                              << "请输入发票代码！";
    QTest::newRow("fully digital, no reimburser") << ""
                                                  << "24442000000012345678" << false << ""
                                                  << "请选择报销人！";
    // Worked out at run time, so the row stays one day past the limit whenever the test runs. The
    // pattern has no leading zeros, as in 2024/3/5, and the same text must come back inside the
    // message.
    const QString tomorrow = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy/M/d"));
    QTest::newRow("dated tomorrow") << "044031800111"
                                    << "12345678" << true << tomorrow << "“" + tomorrow + "”晚于今天，请重新输入。";
    QTest::newRow("a year alone") << "044031800111"
                                  << "12345678" << true << "2019"
                                  << "“2019”不是有效的日期，请重新输入。";
}

void TestDeskWindowManual::refusedSubmissions()
{
    QFETCH(QString, code);
    QFETCH(QString, number);
    QFETCH(bool, withReimburser);
    QFETCH(QString, typedDate);
    // An empty list leaves nobody to choose, which is how the rows without a reimburser reach
    // their message.
    DeskFixture desk(withReimburser ? QStringList {QStringLiteral("张三")} : QStringList {});
    DeskWindow& form = desk.open();
    desk.click("manualTab");
    desk.child<QLineEdit>("invoiceCodeEdit")->setText(code);
    desk.child<QLineEdit>("invoiceNumberEdit")->setText(number);
    auto* picker = desk.child<DatePicker>("invoiceDateEdit");
    if (!typedDate.isEmpty()) {
        picker->setFocus();
        // Home followed by Shift+End selects the whole text, so the keys that follow replace the
        // date instead of editing one section of it. Real keys are needed, since setDate() could
        // not produce an incomplete text such as 2019.
        QTest::keyClick(picker, Qt::Key_Home);
        QTest::keyClick(picker, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClicks(picker, typedDate);
    }
    desk.click("submitButton");
    QCOMPARE(desk.dialogs.calls.size(), 1);
    // QTEST compares with the named column of the current row, so the expected message needs no
    // QFETCH.
    QTEST(desk.dialogs.calls[0].text, "message");
    QCOMPARE(desk.dialogs.calls[0].caption, QStringLiteral("提示"));
    QCOMPARE(desk.dialogs.calls[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(desk.dialogs.calls[0].owner.data(), &form);
    QCOMPARE(desk.rowCount(), 0);
    // A refusal writes no row and leaves both fields as they were, so the operator corrects one
    // value instead of typing everything again.
    QCOMPARE(desk.child<QLineEdit>("invoiceCodeEdit")->text(), code);
    QCOMPARE(desk.child<QLineEdit>("invoiceNumberEdit")->text(), number);
    QCOMPARE(desk.child<QLabel>("manualResultLabel")->text(), QString());
}

void TestDeskWindowManual::newInvoiceIsRecorded()
{
    DeskFixture desk({QStringLiteral("张三"), QStringLiteral("李四")});
    desk.open();
    desk.click("manualTab");
    // Only the shown selection changes, with no activated signal. Submitting must therefore take
    // the name from the list itself, and that name then becomes the current reimburser, as checked
    // further down.
    desk.child<QComboBox>("manualReimburserList")->setCurrentIndex(0);
    desk.child<QDateEdit>("invoiceDateEdit")->setDate(QDate(2019, 4, 1));
    QTest::keyClicks(desk.child<QLineEdit>("invoiceCodeEdit"), QStringLiteral("044031800111"));
    QTest::keyClicks(desk.child<QLineEdit>("invoiceNumberEdit"), QStringLiteral("12345678"));
    desk.click("submitButton");

    const QVariantMap row = desk.row(QStringLiteral("044031800111"), QStringLiteral("12345678"));
    QVERIFY(!row.isEmpty());
    // 报销方式 tells how a row came in: 1 for typed entry, 0 for a scan, as
    // scanTypedIntoManualEntryIsRecorded checks.
    QCOMPARE(row.value(QStringLiteral("报销方式")).toInt(), 1);
    QCOMPARE(row.value(QStringLiteral("开票金额")).toDouble(), 0.0);
    QVERIFY(!row.value(QStringLiteral("开票金额")).isNull());
    QCOMPARE(row.value(QStringLiteral("校验码")).toString(), QString());
    // The date is stored as eight digits without separators: 2019-04-01 becomes 20190401.
    QCOMPARE(row.value(QStringLiteral("开票日期")).toString(), QStringLiteral("20190401"));
    QCOMPARE(row.value(QStringLiteral("报销人")).toString(), QStringLiteral("张三"));
    QCOMPARE(desk.currentReimburser(), QStringLiteral("张三"));
    QCOMPARE(desk.child<QLabel>("manualResultLabel")->text(), QStringLiteral("报销成功！"));
    QCOMPARE(desk.child<QLabel>("manualCountLabel")->text(), QStringLiteral("1"));
    // After a success the code and number are cleared for the next invoice, while the chosen date
    // stays.
    QCOMPARE(desk.child<QLineEdit>("invoiceCodeEdit")->text(), QString());
    QCOMPARE(desk.child<QLineEdit>("invoiceNumberEdit")->text(), QString());
    QCOMPARE(desk.child<QDateEdit>("invoiceDateEdit")->date(), QDate(2019, 4, 1));
    QVERIFY(desk.dialogs.calls.isEmpty());
    QVERIFY(desk.folder.logLines().last().endsWith(QStringLiteral("  报销成功发票信息：044031800111-12345678")));
}

void TestDeskWindowManual::fullyDigitalInvoiceIsRecorded()
{
    DeskFixture desk({QStringLiteral("张三")});
    desk.open();
    desk.click("manualTab");
    // No code is typed: a 20-digit number stands alone, and its row is stored and looked up with
    // an empty code.
    QTest::keyClicks(desk.child<QLineEdit>("invoiceNumberEdit"), QStringLiteral("24442000000012345678"));
    QCOMPARE(desk.child<QLineEdit>("invoiceNumberEdit")->text(), QStringLiteral("24442000000012345678"));
    desk.click("submitButton");
    QVERIFY(desk.dialogs.calls.isEmpty());
    // The date was not touched and the row is fetched before the scan, because its recorded time
    // is needed for the label check at the end.
    const QVariantMap row = desk.row(QString(), QStringLiteral("24442000000012345678"));
    QVERIFY(!row.isEmpty());
    QCOMPARE(row.value(QStringLiteral("报销方式")).toInt(), 1);
    QCOMPARE(desk.child<QLabel>("manualResultLabel")->text(), QStringLiteral("报销成功！"));
    // The same invoice scanned later is refused, with when and for whom.
    desk.click("scanTab");
    // The payload's third field, the code, is empty and its fourth is the number typed above. Its
    // amount and date play no part in the match, so it counts as the same invoice.
    desk.scan(QStringLiteral("01,32,,24442000000012345678,112.00,20230215,,74AE"));
    QCOMPARE(desk.rowCount(), 1);
    QCOMPARE(desk.child<QLabel>("scanStatusLabel")->text(), QStringLiteral("已报销!"));
    // left(16) cuts the seconds off the stored time: 2020-01-01 00:00:00 would show as 2020-01-01
    // 00:00.
    QCOMPARE(desk.child<QLabel>("previousReimbursementLabel")->text(),
        row.value(QStringLiteral("报销时间")).toString().left(16) + QStringLiteral(" 张三"));
}

void TestDeskWindowManual::sameInvoiceAgain()
{
    DeskFixture desk({QStringLiteral("张三")});
    desk.open();
    desk.click("manualTab");
    // The first pass records the invoice and the second meets it again. The fields are filled each
    // time because submitting clears them. The code has 10 digits, which is accepted as well as
    // 12.
    for (int i = 0; i < 2; ++i) {
        desk.child<QLineEdit>("invoiceCodeEdit")->setText(QStringLiteral("0440318001"));
        desk.child<QLineEdit>("invoiceNumberEdit")->setText(QStringLiteral("00000001"));
        desk.click("submitButton");
    }
    QCOMPARE(desk.rowCount(), 1);
    QCOMPARE(desk.child<QLabel>("manualResultLabel")->text(), QStringLiteral("已报销！"));
    QCOMPARE(desk.child<QLabel>("manualPreviousReimbursementLabel")->text(),
        desk.row(QStringLiteral("0440318001"), QStringLiteral("00000001"))
                .value(QStringLiteral("报销时间"))
                .toString()
                .left(16) +
            QStringLiteral(" 张三"));
    // The log text goes on after the opening bracket, so the line is searched rather than compared
    // by its end.
    QVERIFY(desk.folder.logLines().last().contains(QStringLiteral("  已报销发票信息：0440318001-00000001（")));
    QCOMPARE(desk.child<QLabel>("manualCountLabel")->text(), QStringLiteral("1"));
    // A duplicate clears the fields just as a success does; only a refused or failed entry keeps
    // them.
    QCOMPARE(desk.child<QLineEdit>("invoiceCodeEdit")->text(), QString());
    QCOMPARE(desk.child<QLineEdit>("invoiceNumberEdit")->text(), QString());
}

void TestDeskWindowManual::scannedThenTyped()
{
    DeskFixture desk({QStringLiteral("张三")});
    desk.open();
    // SamplePayload carries invoice 044031800111-12345678, the one typed below. Both ways of entry
    // share one table, so the typed copy must be found there.
    desk.scan(SamplePayload);
    desk.click("manualTab");
    // The manual panel's count includes the scanned row, so it is already 1 before anything is
    // typed.
    QCOMPARE(desk.child<QLabel>("manualCountLabel")->text(), QStringLiteral("1"));
    desk.child<QLineEdit>("invoiceCodeEdit")->setText(QStringLiteral("044031800111"));
    desk.child<QLineEdit>("invoiceNumberEdit")->setText(QStringLiteral("12345678"));
    desk.click("submitButton");
    QCOMPARE(desk.child<QLabel>("manualResultLabel")->text(), QStringLiteral("已报销！"));
    QCOMPARE(desk.rowCount(), 1);
}

void TestDeskWindowManual::insertErrorKeepsTheEdits()
{
    // The trigger is added before the window opens, and it needs the table 发票报销 to be there, so
    // the fixture must have prepared the database by the time its constructor returns.
    DeskFixture desk({QStringLiteral("张三")});
    // The database refuses every new row, as a full disk would.
    EngineShell(desk.folder.databasePath())
        .execute(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON 发票报销 BEGIN SELECT RAISE(ABORT, 'no room'); END"));
    desk.open();
    desk.click("manualTab");
    desk.child<QLineEdit>("invoiceCodeEdit")->setText(QStringLiteral("044031800111"));
    desk.child<QLineEdit>("invoiceNumberEdit")->setText(QStringLiteral("12345678"));
    desk.click("submitButton");
    QCOMPARE(desk.dialogs.calls.size(), 1);
    QCOMPARE(desk.dialogs.calls[0].icon, QMessageBox::Critical);
    // This is the text raised by the trigger, so finding it shows that the database's own error
    // reaches the operator.
    QVERIFY(desk.dialogs.calls[0].text.contains(QStringLiteral("no room")));
    // The invoice was not recorded, so the entry must stay in place for another try, and neither
    // the result label nor the log may report a success.
    QCOMPARE(desk.child<QLineEdit>("invoiceCodeEdit")->text(), QStringLiteral("044031800111"));
    QCOMPARE(desk.child<QLineEdit>("invoiceNumberEdit")->text(), QStringLiteral("12345678"));
    QCOMPARE(desk.child<QLabel>("manualResultLabel")->text(), QString());
    QVERIFY(!desk.folder.logLines().last().contains(QStringLiteral("报销成功发票信息")));
}

void TestDeskWindowManual::editsTakeDigitsOnly()
{
    DeskFixture desk;
    desk.open();
    desk.click("manualTab");
    // Letters, the point and the space are dropped one by one and the digits around them are kept:
    // 12ab.3 4 leaves 1234.
    QTest::keyClicks(desk.child<QLineEdit>("invoiceCodeEdit"), QStringLiteral("12ab.3 4"));
    QCOMPARE(desk.child<QLineEdit>("invoiceCodeEdit")->text(), QStringLiteral("1234"));
    QTest::keyClick(desk.child<QLineEdit>("invoiceCodeEdit"), Qt::Key_Backspace);
    QCOMPARE(desk.child<QLineEdit>("invoiceCodeEdit")->text(), QStringLiteral("123"));
    // The x is dropped and 22 digits follow, of which the first 20 fit, the length of a fully
    // digital number.
    QTest::keyClicks(desk.child<QLineEdit>("invoiceNumberEdit"), QStringLiteral("x1234567890123456789012"));
    QCOMPARE(desk.child<QLineEdit>("invoiceNumberEdit")->text(), QStringLiteral("12345678901234567890"));
    // The field still holds 123 after the backspace. Ten more digits would make 13, so the last
    // one is cut off at the limit of 12.
    QTest::keyClicks(desk.child<QLineEdit>("invoiceCodeEdit"), QStringLiteral("4567890123"));
    QCOMPARE(desk.child<QLineEdit>("invoiceCodeEdit")->text(), QStringLiteral("123456789012"));
}

// QRect::right() is the last pixel column inside the rectangle, so a dx of 1 is the first column
// beyond the arrow and -4 lies inside it. The dy of 11 either way reaches the arrow's upper and
// lower edges.
void TestDeskWindowManual::datePickerOpensOnItsArrowOnly_data()
{
    QTest::addColumn<int>("dx");  // from the arrow's right edge
    QTest::addColumn<int>("dy");  // from the picker's middle
    QTest::addColumn<bool>("opens");
    QTest::newRow("on the arrow") << -4 << 0 << true;
    QTest::newRow("1 px right of the arrow") << 1 << 0 << false;
    QTest::newRow("2 px right of the arrow") << 2 << 0 << false;
    QTest::newRow("the arrow's top edge") << -4 << -11 << true;
    QTest::newRow("the arrow's bottom edge") << -4 << 11 << true;
}

void TestDeskWindowManual::datePickerOpensOnItsArrowOnly()
{
    QFETCH(int, dx);
    QFETCH(int, dy);
    DeskFixture desk;
    desk.open();
    desk.click("manualTab");
    auto* picker = desk.child<DatePicker>("invoiceDateEdit");
    picker->setDate(QDate(2019, 4, 1));
    const QPoint point(picker->arrowRect().right() + dx, picker->height() / 2 + dy);
    // Checks that the point still lies on the picker. A click outside it would open nothing and
    // let the rows expecting false pass for the wrong reason.
    QVERIFY(picker->rect().contains(point));
    QTest::mouseClick(picker, Qt::LeftButton, {}, point);
    // Besides opening or not opening the calendar, the click must not step the date as a spin
    // button would.
    QCOMPARE(picker->date(), QDate(2019, 4, 1));
    QWidget* calendar = QApplication::activePopupWidget();
    QTEST(calendar != nullptr, "opens");
    // An open popup would take the mouse in the rows that follow, so it is closed before the
    // fixture goes.
    if (calendar)
        calendar->close();
}

void TestDeskWindowManual::datePickerIgnoresTheWheelAndEndsToday()
{
    DeskFixture desk({QStringLiteral("张三")});
    desk.open();
    desk.click("manualTab");
    auto* picker = desk.child<DatePicker>("invoiceDateEdit");
    QCOMPARE(picker->maximumDate(), QDate::currentDate());
    picker->setDate(QDate(2019, 4, 1));
    // With focus set, the picker is in the state where a wheel would normally step a date section,
    // so an unchanged date is due to the picker itself.
    picker->setFocus();
    // Both directions are tried and the date is checked after each notch; a check at the end alone
    // could miss an up and a down that cancel out.
    for (int delta : {120, -120, 120}) {
        const QPoint at = picker->rect().center();
        QWheelEvent wheel(
            at, picker->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(picker, &wheel);
        QCOMPARE(picker->date(), QDate(2019, 4, 1));
    }
    // A date beyond the maximum is pulled back to it instead of being ignored, otherwise
    // 2019-04-01 would still be showing.
    picker->setDate(QDate::currentDate().addYears(2));
    QCOMPARE(picker->date(), QDate::currentDate());
}

void TestDeskWindowManual::recordsWindowFromScanMode()
{
    DeskFixture desk;
    DeskWindow& form = desk.open();
    // Starts as true so that the check below also fails if the handler is never called.
    bool hookedWhileShown = true;
    desk.dialogs.formHandler = [&](QDialog*) {
        hookedWhileShown = desk.capturingKeys();
        // Rows that come in while the records window is open (an import).
        desk.scan(SamplePayload);
        // Written straight to the database, behind the window's back. Only a fresh count on
        // closing the records window can bring it into the labels.
        EngineShell(desk.folder.databasePath())
            .run(QStringLiteral("INSERT INTO 发票报销 (发票代码, 发票号码, 报销时间, 报销方式) VALUES "
                                "('1', '2', '2020-01-01 00:00:00', 2)"));
        return int(QDialog::Accepted);
    };
    desk.click("recordsLink");
    QCOMPARE(desk.dialogs.calls.size(), 1);
    QCOMPARE(desk.dialogs.calls[0].kind, QStringLiteral("form"));
    QCOMPARE(desk.dialogs.calls[0].owner.data(), &form);
    QVERIFY(!hookedWhileShown);
    QCOMPARE(desk.pendingScanText(), QString());  // the keys went elsewhere
    // Capture is on again because the records window was opened from scan mode;
    // recordsWindowFromManualMode checks the opposite case.
    QVERIFY(desk.capturingKeys());
    // The count is 1 and not 2: the inserted row is counted, while the scan made during the
    // handler recorded nothing.
    QCOMPARE(desk.child<QLabel>("scanCountLabel")->text(), QStringLiteral("1"));
    QCOMPARE(desk.child<QLabel>("manualCountLabel")->text(), QStringLiteral("1"));
}

void TestDeskWindowManual::recordsWindowFromManualMode()
{
    DeskFixture desk;
    desk.open();
    desk.click("manualTab");
    desk.click("recordsLink");
    // Closing the records window must restore the mode it was opened from, not simply switch
    // capture on, or later typing in the fields would be captured.
    QVERIFY(!desk.capturingKeys());
    QVERIFY(!desk.scanMode());
}

// A scanner typing while 手工录入 shows: the fields get back what the
// operator had typed, and the scan is recorded in scan entry.
void TestDeskWindowManual::scanTypedIntoManualEntryIsRecorded_data()
{
    QTest::addColumn<int>("gapMs");
    QTest::newRow("a key each millisecond") << 1;
    // Repeated digits in one millisecond: each press is its own, though the
    // events may share an address.
    QTest::newRow("keys within one millisecond") << 0;
}

void TestDeskWindowManual::scanTypedIntoManualEntryIsRecorded()
{
    QFETCH(int, gapMs);
    DeskFixture desk({QStringLiteral("张三")});
    desk.open();
    desk.click("manualTab");
    auto* code = desk.child<QLineEdit>("invoiceCodeEdit");
    code->setFocus();
    // At 150 ms a key the digits count as a person's typing and stay in the field. They are the
    // contents that the later scan must not disturb.
    typeAtPace(code, QStringLiteral("0440"), 1000, 150);  // a person; the Enter does nothing
    QCOMPARE(code->text(), QStringLiteral("0440"));
    QVERIFY(!desk.scanMode());
    // The same field now receives a whole payload at 1 or 0 ms a key, and that speed is what marks
    // it as a scanner.
    typeAtPace(code, SamplePayload, 5000, gapMs);
    // The row and labels below are read only after this wait, so that the check does not run ahead
    // of the recording.
    desk.waitForStore();
    // The scan itself moved the window to scan mode; no tab was clicked.
    QVERIFY(desk.scanMode());
    QVERIFY(desk.capturingKeys());
    QCOMPARE(code->text(), QStringLiteral("0440"));
    const QVariantMap row = desk.row(QStringLiteral("044031800111"), QStringLiteral("12345678"));
    // Stored as 0, a scan, although the keys arrived in a manual entry field.
    QCOMPARE(row.value(QStringLiteral("报销方式")).toInt(), 0);
    QCOMPARE(row.value(QStringLiteral("报销人")).toString(), QStringLiteral("张三"));
    QCOMPARE(desk.child<QLabel>("scanStatusLabel")->text(), QStringLiteral("报销成功!"));
    QCOMPARE(desk.child<QLabel>("scanCountLabel")->text(), QStringLiteral("1"));
}

// A scanner typing into the records window: refused with a message over
// that window, nothing recorded; scanning works once it has closed.
void TestDeskWindowManual::scanTypedIntoTheRecordsWindowIsRefused()
{
    DeskFixture desk({QStringLiteral("张三")});
    desk.open();
    bool overTheRecordsWindow = false;
    desk.dialogs.formHandler = [&](QDialog* form) {
        typeAtPace(form, SamplePayload, 1000, 1);
        // Compared inside the handler, while the records window exists. The emptiness test comes
        // first because last() must not be called on an empty list.
        overTheRecordsWindow = !desk.dialogs.calls.isEmpty() && desk.dialogs.calls.last().owner.data() == form;
        return int(QDialog::Accepted);
    };
    desk.click("recordsLink");
    // The first call is the records window itself and the second is the refusal raised over it.
    QCOMPARE(desk.dialogs.calls.size(), 2);
    QCOMPARE(desk.dialogs.calls[1].kind, QStringLiteral("message"));
    QVERIFY(overTheRecordsWindow);
    QCOMPARE(desk.dialogs.calls[1].text,
        QStringLiteral("报销记录窗口打开时不能扫描，请关闭报销记录窗口后重新扫描这张发票。"));
    QCOMPARE(desk.rowCount(), 0);
    desk.scan(SamplePayload);
    QCOMPARE(desk.rowCount(), 1);
}

// QTEST_MAIN supplies main() and runs the slots. The class uses Q_OBJECT inside a .cpp file, so
// the generated .moc has to be included after it, or the program will not link.
QTEST_MAIN(TestDeskWindowManual)
#include "tst_deskwindow_manual.moc"
