// The records window over a real company database, driven through its controls.
#include "base/ProgramContext.h"
#include "gui/Dialogs.h"
#include "records/RecordsModel.h"
#include "records/RecordsWindow.h"
#include "store/StoreSession.h"
#include "tests/records/RecordsFixture.h"
#include "tests/support/FakeDialogs.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

// R2 and R1 are today's; R3 yesterday's; R4 tomorrow's.
const QList<StoredRow> Rows {
    {"044031900111", "00000001", "88.50", "20190401", DayTime(0, "08:00:00"), "张三", "0"},
    {"044031900111", "00000002", "100", "20190402", DayTime(0, "23:59:59"), "点击修改", "1"},
    {"044031900222", "00000003", "", "20190402", DayTime(-1, "12:00:00"), "李四", "2"},
    {"044031900222", "00000004", "5", "20190403", DayTime(1, "00:00:00"), "王五", "0"},
};

}  // namespace

// Drives the records window through its real controls and checks what the grid, the total label,
// the recorded dialogs and the database hold afterwards. For each test, init() stores the four
// rows, puts the fake dialogs in place and opens the window. A test queues its answers in the fake
// before the action that asks for them, then acts through click() or clickCell(), which wait until
// the window is no longer busy so that results can be read. Expected lists follow from Rows: the
// opening list is R2 then R1, and a search without filters gives R4, R2, R1, R3.
class RecordsWindowTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init() before each test function and each of its data rows, so no case sees
    // another's changes. The rows go in before the window is built because its opening search has
    // to find them.
    void init()
    {
        folder_.emplace();
        StoreManyRows(folder_->context(), Rows);
        dialogs_.emplace();
        form_ = std::make_unique<RecordsWindow>(folder_->context());
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        QVERIFY(settled());
    }
    void cleanup()
    {
        // The window goes first: it was built on the folder's context, so the folder has to
        // outlive it.
        form_.reset();
        dialogs_.reset();
        folder_.reset();
    }

    // No box is ticked, yet only today's rows are listed, while the search button in the same
    // state lists all four. The opening list is therefore bound to today without any filter
    // showing it.
    void opensOnTodaysRowsNewestFirst()
    {
        QCOMPARE(numbers(), (QStringList {"00000002", "00000001"}));
        QCOMPARE(label(), QStringLiteral("总共 2 条"));
        QCOMPARE(form_->windowTitle(), QStringLiteral("发票报销记录"));
        for (auto* box : form_->findChildren<QCheckBox*>())
            QVERIFY(!box->isChecked());
        // The pickers already stand on today while disabled, so ticking a period box without
        // touching its dates asks for today.
        for (auto* picker : form_->findChildren<QDateEdit*>()) {
            QCOMPARE(picker->date(), QDate::currentDate());
            QVERIFY(!picker->isEnabled());
        }
    }

    void opensOnAnEmptyDay()
    {
        // The window must go before emplace(), which destroys the old folder and its context. The
        // new folder gets no rows, so the opening search finds nothing.
        form_.reset();
        folder_.emplace();
        form_ = std::make_unique<RecordsWindow>(folder_->context());
        QVERIFY(settled());
        QCOMPARE(model()->rowCount(), 0);
        QCOMPARE(label(), QStringLiteral("总共 0 条"));
    }

    void gridColumns()
    {
        const QHeaderView* header = grid()->horizontalHeader();
        const QStringList titles {"发票代码", "发票号码", "开票金额", "开票日期", "报销时间", "报销人", "录入方式"};
        // Pixels for the columns with a fixed width; -1 marks a column that is not held to an
        // exact number. Two of those, the invoice number and 报销时间, are measured against the grid's
        // font further down instead.
        const int widths[] = {88, -1, 90, 71, -1, -1, 80};
        for (int column = 0; column < titles.size(); ++column) {
            QCOMPARE(model()->headerData(column, Qt::Horizontal).toString(), titles[column]);
            if (widths[column] > 0)
                QCOMPARE(header->sectionSize(column), widths[column]);
        }
        // A 数电票's 20-digit number and a full 报销时间 fit their columns.
        const QFontMetrics metrics = grid()->fontMetrics();
        QVERIFY(header->sectionSize(SearchInvoiceNumber) >= 80);
        QVERIFY(header->sectionSize(SearchInvoiceNumber) > metrics.horizontalAdvance(QString(20, u'0')));
        QVERIFY(header->sectionSize(SearchReimbursedAt) > metrics.horizontalAdvance("0000-00-00 00:00:00"));
        QVERIFY(header->sectionsMovable());
        QCOMPARE(grid()->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    void boxesEnableTheirControls_data()
    {
        // Each row names a box and the controls it governs; the two period boxes govern a pair of
        // pickers, the text boxes one edit each.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("controls");
        QTest::newRow("code") << "codeFilterCheck" << QStringList {"invoiceCodeEdit"};
        QTest::newRow("number") << "numberFilterCheck" << QStringList {"invoiceNumberEdit"};
        QTest::newRow("reimburser") << "reimburserFilterCheck" << QStringList {"reimburserEdit"};
        QTest::newRow("报销时间") << "reimbursedFilterCheck" << QStringList {"reimbursedFromEdit", "reimbursedToEdit"};
        QTest::newRow("开票日期") << "invoicedFilterCheck" << QStringList {"invoicedFromEdit", "invoicedToEdit"};
    }
    void boxesEnableTheirControls()
    {
        QFETCH(QString, box);
        QFETCH(QStringList, controls);
        auto* check = child<QCheckBox>(box);
        // Boxes start unticked, so the first click must tick and the second untick, and the
        // controls have to follow both ways.
        for (bool on : {true, false}) {
            // The click goes near the left edge, on the indicator, because a check box wider than
            // its caption does not react to a click in its empty part.
            QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
            QCOMPARE(check->isChecked(), on);
            for (const QString& control : controls)
                QCOMPARE(child<QWidget>(control)->isEnabled(), on);
        }
    }

    void emptyTextFilterIsRefused_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("message");
        QTest::newRow("code") << "codeFilterCheck"
                              << "请输入发票代码！";
        QTest::newRow("number") << "numberFilterCheck"
                                << "请输入发票号码！";
        QTest::newRow("reimburser") << "reimburserFilterCheck"
                                    << "请输入报销人！";
    }
    void emptyTextFilterIsRefused()
    {
        QFETCH(QString, box);
        QFETCH(QString, message);
        child<QCheckBox>(box)->setChecked(true);
        // Clicked without waiting for an answer: the refusal is expected at once, in place of a
        // search.
        QTest::mouseClick(child<QPushButton>("searchButton"), Qt::LeftButton);
        QCOMPARE(dialogs_->messageTexts(), QStringList {message});
        QCOMPARE(dialogs_->lastMessage()->caption, QStringLiteral("提示"));
        QCOMPARE(dialogs_->lastMessage()->icon, QMessageBox::NoIcon);
        QCOMPARE(dialogs_->lastMessage()->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // The opening rows are still there. Had the search run with the empty filter ignored, all
        // four rows would be listed.
        QCOMPARE(numbers(), (QStringList {"00000002", "00000001"}));
        QCOMPARE(label(), QStringLiteral("总共 2 条"));
    }

    void searchWithNoBoxListsEverythingNewestFirst()
    {
        click("searchButton");
        // The order is by 报销时间, not by invoice number or date: R4 tomorrow at 00:00:00, R2 today
        // at 23:59:59, R1 today at 08:00:00, R3 yesterday.
        QCOMPARE(numbers(), (QStringList {"00000004", "00000002", "00000001", "00000003"}));
        QCOMPARE(label(), QStringLiteral("总共 4 条"));
        // Row 3 is R3, stored with entry method "2", and row 0 is R4, stored with "0"; the grid
        // shows words for these codes.
        QCOMPARE(model()->data(model()->index(3, SearchEntryMethod)).toString(), QStringLiteral("手工录入"));
        QCOMPARE(model()->data(model()->index(0, SearchEntryMethod)).toString(), QStringLiteral("扫描"));
    }

    void searchWithTheFiltersOfTheControls()
    {
        child<QCheckBox>("reimbursedFilterCheck")->setChecked(true);
        click("searchButton");
        // Today to today takes the whole last day: R2 at 23:59:59 is in, while R4, one second
        // later at 00:00:00 tomorrow, is out.
        QCOMPARE(numbers(), (QStringList {"00000002", "00000001"}));
        // From here the filters add up, and a row must pass them all. Starting yesterday lets R3
        // in, the code drops R1 and R2, and the invoice date 20190402 fits R3 as well.
        child<QDateEdit>("reimbursedFromEdit")->setDate(QDate::currentDate().addDays(-1));
        child<QCheckBox>("codeFilterCheck")->setChecked(true);
        QTest::keyClicks(child<QLineEdit>("invoiceCodeEdit"), "044031900222");
        child<QCheckBox>("invoicedFilterCheck")->setChecked(true);
        child<QDateEdit>("invoicedFromEdit")->setDate(QDate(2019, 4, 2));
        child<QDateEdit>("invoicedToEdit")->setDate(QDate(2019, 4, 2));
        child<QCheckBox>("reimburserFilterCheck")->setChecked(true);
        // insert() places the Chinese character directly, since keyClicks() works by key codes. 四
        // is only part of 李四, so the filter matches within a name.
        child<QLineEdit>("reimburserEdit")->insert(QStringLiteral("四"));
        click("searchButton");
        QCOMPARE(numbers(), QStringList {"00000003"});
        QCOMPARE(label(), QStringLiteral("总共 1 条"));
        // The field now reads 四'%, which no name contains. The quote has to be searched for as
        // plain text: the result is empty and no error box appears.
        QTest::keyClicks(child<QLineEdit>("reimburserEdit"), "'%");
        click("searchButton");
        QCOMPARE(numbers(), QStringList {});
        QCOMPARE(label(), QStringLiteral("总共 0 条"));
        QVERIFY(dialogs_->messageTexts().isEmpty());
    }

    void digitalInvoiceIsFoundByItsNumber()
    {
        // This row has an empty invoice code and a 报销时间 400 days back, so it can be found only if
        // the number alone filters and the unticked period is ignored.
        const QString number = QStringLiteral("24442000000012345678");
        StoreManyRows(folder_->context(), {{"", number, "112", "20230215", DayTime(-400, "10:00:00"), "赵六", "0"}});
        child<QCheckBox>("numberFilterCheck")->setChecked(true);
        // Twenty-one digits are typed; the field keeps the first twenty and drops the final 9.
        QTest::keyClicks(child<QLineEdit>("invoiceNumberEdit"), number + QStringLiteral("9"));
        QCOMPARE(child<QLineEdit>("invoiceNumberEdit")->text(), number);
        click("searchButton");
        QCOMPARE(numbers(), QStringList {number});
        QCOMPARE(model()->data(model()->index(0, SearchInvoiceNumber)).toString(), number);
        QCOMPARE(model()->data(model()->index(0, SearchInvoiceCode)).toString(), QString());
        QCOMPARE(label(), QStringLiteral("总共 1 条"));
    }

    // Typed as yyyyMMdd, as the pickers show it; a date that cannot be taken
    // is not, and the operator is told why.
    void invoiceDatesAreTyped_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QDate>("fromDate");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QStringList>("messages");
        // R2 and R3 carry 20190402. R2 comes first because the order is by 报销时间 and R3 is
        // yesterday's.
        QTest::newRow("one day") << "20190402"
                                 << "20190402" << QDate(2019, 4, 2) << QStringList {"00000002", "00000003"}
                                 << QStringList {};
        // The rows are dated 0401, 0402, 0402 and 0403, so finding all four shows that both end
        // days belong to the period.
        QTest::newRow("three days") << "20190401"
                                    << "20190403" << QDate(2019, 4, 1)
                                    << QStringList {"00000004", "00000002", "00000001", "00000003"} << QStringList {};
        // The refused start leaves the picker on today while the end becomes 20190401. The period
        // then runs backwards, which finds nothing and adds no message to the one about the date.
        QTest::newRow("30 February kept out") << "20190230"
                                              << "20190401" << QDate::currentDate() << QStringList {}
                                              << QStringList {"“20190230”不是有效的日期，请重新输入。"};
        QTest::newRow("a year alone kept out") << "2019"
                                               << "20190401" << QDate::currentDate() << QStringList {}
                                               << QStringList {"“2019”不是有效的日期，请重新输入。"};
        // The message quotes the typed text, so the expected wording is built from the day of the
        // run.
        const QString tomorrow = QDate::currentDate().addDays(1).toString("yyyyMMdd");
        QTest::newRow("tomorrow kept out") << tomorrow << "20190401" << QDate::currentDate() << QStringList {}
                                           << QStringList {"“" + tomorrow + "”晚于今天，请重新输入。"};
    }
    void invoiceDatesAreTyped()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QDate, fromDate);
        QFETCH(QStringList, found);
        QFETCH(QStringList, messages);
        child<QCheckBox>("invoicedFilterCheck")->setChecked(true);
        for (const auto& [name, typed] : {std::pair {"invoicedFromEdit", from}, std::pair {"invoicedToEdit", to}}) {
            auto* picker = child<QDateEdit>(name);
            picker->setFocus();
            // Wherever the cursor is: here in the day section.
            QTest::keyClick(picker, Qt::Key_End);
            QTest::keyClicks(picker, typed);
            // Tab ends the entry. The typed date is then taken, or refused with a message and the
            // former date kept.
            QTest::keyClick(picker, Qt::Key_Tab);
        }
        QCOMPARE(child<QDateEdit>("invoicedFromEdit")->date(), fromDate);
        // The text is compared as well as the date, so refused characters may not stay visible in
        // the field.
        QCOMPARE(child<QDateEdit>("invoicedFromEdit")->text(), fromDate.toString("yyyyMMdd"));
        click("searchButton");
        QCOMPARE(numbers(), found);
        QCOMPARE(dialogs_->messageTexts(), messages);
    }

    // The real input box of a correction, and a short message box: each wide
    // enough that the window's title, invoice number included, is not cut.
    void realBoxesAreAsWideAsTheirTitles()
    {
        // Without the fake in place, the boxes opened below are the real ones, which block until
        // they are closed.
        dialogs_.reset();
        QStringList titles;
        QList<int> spare;  // the width beyond the title's text
        // Runs from a timer inside the box's own event loop. It asks again every 10 ms until a
        // modal widget other than the records window is active, then measures and closes it. The
        // function reschedules itself by reference, so it must outlive its pending timer.
        std::function<void()> inspect = [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || box == form_.get()) {
                QTimer::singleShot(10, inspect);
                return;
            }
            titles << box->windowTitle();
            // Measured in the box's own font: a box 400 wide with a title of 250 has 150 to spare,
            // and at least 100 is required for the title bar's other parts.
            spare << box->width() - box->fontMetrics().horizontalAdvance(box->windowTitle());
            box->close();
        };
        // Queued before the click, because clickCell() does not return until the box has been
        // closed from the timer.
        QTimer::singleShot(0, inspect);
        clickCell(0, SearchReimburser);
        QTimer::singleShot(0, inspect);
        Dialogs::current().message(
            form_.get(), QStringLiteral("请选择报销人！"), QStringLiteral("提示"), QMessageBox::NoIcon);
        QCOMPARE(titles, (QStringList {"修改报销人->发票号码:" + numbers().at(0), "提示"}));
        for (int width : spare)
            QVERIFY2(width >= 100, qPrintable(QString::number(width)));
    }

    // Escape empties the text filter it is typed in, and never closes the window.
    void escapeClearsAFieldOnly_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("left");
        QTest::newRow("发票代码") << "invoiceCodeEdit"
                                  << "0440"
                                  << "";
        QTest::newRow("发票号码") << "invoiceNumberEdit"
                                  << "0000"
                                  << "";
        QTest::newRow("报销人") << "reimburserEdit"
                                << "Zhang"
                                << "";
        // A date picker has no text to empty, so Escape must leave today's date showing.
        QTest::newRow("a date picker") << "invoicedFromEdit"
                                       << "" << QDate::currentDate().toString("yyyyMMdd");
        // The grid has no text to check; this row is there for the window staying open and the
        // rows staying put.
        QTest::newRow("the grid") << "recordsGrid"
                                  << ""
                                  << "";
    }
    void escapeClearsAFieldOnly()
    {
        QFETCH(QString, focused);
        QFETCH(QString, typed);
        QFETCH(QString, left);
        // The fields are disabled until their boxes are ticked, and a disabled field takes neither
        // focus nor keys.
        for (auto* box : form_->findChildren<QCheckBox*>())
            box->setChecked(true);
        auto* field = child<QWidget>(focused.toLatin1().constData());
        field->setFocus();
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Escape);
        // A dialog's usual answer to Escape is to reject and hide itself, which would show here.
        QVERIFY(form_->isVisible());
        QCOMPARE(form_->result(), 0);
        // The casts choose the check by kind of widget; for the grid both give null and neither
        // applies.
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            QCOMPARE(edit->text(), left);
        if (auto* picker = qobject_cast<QDateEdit*>(field))
            QCOMPARE(picker->text(), left);
        QCOMPARE(numbers(), (QStringList {"00000002", "00000001"}));
    }

    // The wheel over any picker, focused or not, leaves its date as it was.
    void wheelLeavesPickersAlone()
    {
        // A disabled picker ignores the wheel anyway, so without ticking the boxes the test would
        // prove nothing.
        child<QCheckBox>("reimbursedFilterCheck")->setChecked(true);
        child<QCheckBox>("invoicedFilterCheck")->setChecked(true);
        for (auto* picker : form_->findChildren<QDateEdit*>()) {
            QVERIFY(picker->isEnabled());
            picker->setDate(QDate(2019, 4, 2));
            for (bool focused : {false, true}) {
                if (focused)
                    picker->setFocus();
                // One notch up and one down: 2019-04-02 lies below the latest date allowed, so a
                // step in either direction could show.
                for (int delta : {120, -120}) {
                    const QPoint at = picker->rect().center();
                    // The event is built by hand and sent straight to the picker, so the real
                    // mouse position plays no part.
                    QWheelEvent wheel(at, picker->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
                    QApplication::sendEvent(picker, &wheel);
                    QCOMPARE(picker->date(), QDate(2019, 4, 2));
                }
            }
        }
    }

    void invoiceDatesEndToday()
    {
        for (const char* name : {"invoicedFromEdit", "invoicedToEdit"}) {
            auto* picker = child<QDateEdit>(name);
            QCOMPARE(picker->maximumDate(), QDate::currentDate());
            // A date past the maximum is brought back to it, so setting tomorrow gives today.
            picker->setDate(QDate::currentDate().addDays(1));
            QCOMPARE(picker->date(), QDate::currentDate());
        }
    }

    void correctReimburser_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("messages");
        // An optional without a value stands for the cancelled box, which differs from the empty
        // text of the next row. Neither stores anything or shows a message.
        const std::optional<QString> cancel;
        QTest::newRow("cancel") << 1 << cancel << "张三"
                                << "张三" << QStringList {};
        QTest::newRow("empty") << 1 << std::optional<QString>("") << "张三"
                               << "张三" << QStringList {};
        // The limit of 8 counts a Chinese character as two. Nine letters are refused and eight
        // stored; five Chinese characters make 10 and are refused, four make 8 and are stored.
        QTest::newRow("9 ASCII letters refused") << 1 << std::optional<QString>("ABCDEFGHI") << "张三"
                                                 << "张三" << QStringList {"最长输入8个字符！"};
        QTest::newRow("5 Chinese characters refused") << 1 << std::optional<QString>("欧阳小明明") << "张三"
                                                      << "张三" << QStringList {"最长输入8个字符！"};
        QTest::newRow("8 ASCII letters stored") << 1 << std::optional<QString>("ABCDEFGH") << "张三"
                                                << "ABCDEFGH" << QStringList {"保存成功"};
        QTest::newRow("4 Chinese characters stored") << 1 << std::optional<QString>("欧阳小明") << "张三"
                                                     << "欧阳小明" << QStringList {"保存成功"};
        // Row 0 is R2, whose stored name is the placeholder 点击修改. The box opens empty so that the
        // operator need not delete it first.
        QTest::newRow("点击修改 is offered as empty") << 0 << std::optional<QString>("王") << ""
                                                      << "王" << QStringList {"保存成功"};
    }
    void correctReimburser()
    {
        QFETCH(int, row);
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, offered);
        QFETCH(QString, stored);
        QFETCH(QStringList, messages);
        const QString number = numbers().at(row);
        // Queued before the click, since the input box asks for its answer while the click is
        // being handled.
        dialogs_->inputAnswers.enqueue(answer);
        clickCell(row, SearchReimburser);

        QCOMPARE(dialogs_->calls.first().kind, QStringLiteral("input"));
        QCOMPARE(dialogs_->calls.first().caption, QStringLiteral("修改报销人->发票号码:") + number);
        QCOMPARE(dialogs_->calls.first().text, QStringLiteral("报销人:"));
        QCOMPARE(dialogs_->calls.first().extra, offered);
        QCOMPARE(dialogs_->messageTexts(), messages);
        if (!messages.isEmpty()) {
            QCOMPARE(dialogs_->lastMessage()->caption, QStringLiteral("提示"));
            QCOMPARE(dialogs_->lastMessage()->icon,
                messages.first() == QStringLiteral("保存成功") ? QMessageBox::Information : QMessageBox::NoIcon);
        }
        // The window shows only R2 and R1, so the number decides between Rows[1] and Rows[0] for
        // the name held before.
        const QString before = Rows[number == "00000002" ? 1 : 0].reimburser;
        // Read from the database, not from the grid, so a change that was only displayed would
        // fail here.
        QCOMPARE(StoredReimburser(folder_->context(), number), messages == QStringList {"保存成功"} ? stored : before);
        // The row changes in place: same position, same total.
        QCOMPARE(numbers().at(row), number);
        QCOMPARE(model()->data(model()->index(row, SearchReimburser)).toString(),
            messages == QStringList {"保存成功"} ? stored : before);
        QCOMPARE(label(), QStringLiteral("总共 2 条"));
    }

    void clickInAnotherColumnDoesNothing()
    {
        for (int column = 0; column < SearchColumnCount; ++column) {
            if (column != SearchReimburser)
                clickCell(0, column);
        }
        QVERIFY(dialogs_->calls.isEmpty());
    }

    void movedReimburserColumnStillCorrects()
    {
        QHeaderView* header = grid()->horizontalHeader();
        // moveSection() takes places as shown; the column's own number serves here because no
        // column has been moved yet.
        header->moveSection(SearchReimburser, 0);
        QCOMPARE(header->visualIndex(SearchReimburser), 0);
        // A click where 报销人 used to be lands in another column now.
        const int oldPlace = header->sectionViewportPosition(header->logicalIndex(/* visual */ 5)) + 5;
        // With 报销人 in front, the columns stand in the order 5, 0, 1, 2, 3, 4, 6. Place 5 now holds
        // column 4, and the point lies five pixels inside its left edge.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, QPoint(oldPlace, rowMiddle(1)));
        QVERIFY(dialogs_->calls.isEmpty());
        dialogs_->inputAnswers.enqueue(QStringLiteral("赵六"));
        // clickCell() goes by the model's column, so it follows 报销人 to its new place.
        clickCell(1, SearchReimburser);
        QCOMPARE(dialogs_->messageTexts(), QStringList {"保存成功"});
        QCOMPARE(StoredReimburser(folder_->context(), "00000001"), QStringLiteral("赵六"));
    }

    void ctrlDeleteDeletesTheRow_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QStringList>("remaining");
        QTest::newRow("confirmed") << QMessageBox::Ok << QStringList {"00000002"};
        QTest::newRow("cancelled") << QMessageBox::Cancel << QStringList {"00000002", "00000001"};
    }
    void ctrlDeleteDeletesTheRow()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QStringList, remaining);
        grid()->setFocus();
        // Row 1 is 00000001, the older of the two; the shortcut works on the current row.
        grid()->setCurrentIndex(model()->index(1, 0));
        dialogs_->buttonAnswers.enqueue(answer);
        QTest::keyClick(grid(), Qt::Key_Delete, Qt::ControlModifier);
        QVERIFY(settled());
        QCOMPARE(dialogs_->messageTexts(), QStringList {"删除记录？"});
        QCOMPARE(numbers(), remaining);
        // "<no row>" is what the helper gives for an invoice that is no longer in the database.
        QCOMPARE(StoredReimburser(folder_->context(), "00000001"),
            answer == QMessageBox::Ok ? QStringLiteral("<no row>") : "张三");
        // The total stays at 2 in both cases, even when one of the two rows has gone from the
        // grid.
        QCOMPARE(label(), QStringLiteral("总共 2 条"));
        // A plain Delete does nothing.
        dialogs_->clear();
        QTest::keyClick(grid(), Qt::Key_Delete);
        QVERIFY(dialogs_->calls.isEmpty());
    }

    void resetUnticksAndEmptiesButKeepsRowsAndDates()
    {
        // Yesterday differs from the starting date, so a reset that put the pickers back to today
        // would be noticed.
        const QDate yesterday = QDate::currentDate().addDays(-1);
        for (auto* box : form_->findChildren<QCheckBox*>())
            box->setChecked(true);
        QTest::keyClicks(child<QLineEdit>("invoiceCodeEdit"), "044031900111");
        QTest::keyClicks(child<QLineEdit>("invoiceNumberEdit"), "1");
        child<QLineEdit>("reimburserEdit")->insert(QStringLiteral("张"));
        child<QDateEdit>("reimbursedFromEdit")->setDate(yesterday);
        QTest::mouseClick(child<QPushButton>("resetButton"), Qt::LeftButton);
        for (auto* box : form_->findChildren<QCheckBox*>())
            QVERIFY(!box->isChecked());
        // Direct children only, because a date picker contains a line edit of its own, whose text
        // is the date and is not emptied.
        for (auto* edit : form_->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly)) {
            QVERIFY(edit->text().isEmpty());
            QVERIFY(!edit->isEnabled());
        }
        for (const char* name : {"invoiceCodeEdit", "invoiceNumberEdit", "reimburserEdit"}) {
            QVERIFY(child<QLineEdit>(name)->text().isEmpty());
            QVERIFY(!child<QLineEdit>(name)->isEnabled());
        }
        QCOMPARE(child<QDateEdit>("reimbursedFromEdit")->date(), yesterday);
        // Reset does not search. With all boxes unticked a search would have listed four rows.
        QCOMPARE(numbers(), (QStringList {"00000002", "00000001"}));
        QVERIFY(dialogs_->calls.isEmpty());
    }

    void importSearchesAgainAfterwards()
    {
        // Stands in for the import form: it stores a row as an import would and then returns
        // Rejected, so the new search must not depend on the form being accepted.
        dialogs_->formHandler = [this](QDialog*) {
            // The handler runs for both clicks below, and the second time the invoice is already
            // stored.
            if (!StoreSession(folder_->context()).find(QStringLiteral("1"), QStringLiteral("00000009")))
                StoreManyRows(
                    folder_->context(), {{"1", "00000009", "1", "20190401", DayTime(0, "09:00:00"), "", "2"}});
            return int(QDialog::Rejected);
        };
        // Keeps the new search to today. The added row, at 09:00:00, falls between 23:59:59 and
        // 08:00:00.
        child<QCheckBox>("reimbursedFilterCheck")->setChecked(true);
        click("importButton");
        QCOMPARE(numbers(), (QStringList {"00000002", "00000009", "00000001"}));
        QCOMPARE(label(), QStringLiteral("总共 3 条"));
        // An empty ticked text filter at that moment gives its message.
        child<QCheckBox>("reimburserFilterCheck")->setChecked(true);
        click("importButton");
        // The record covers both imports, so this is also proof that the first one raised no
        // message.
        QCOMPARE(dialogs_->messageTexts(), QStringList {"请输入报销人！"});
        QCOMPARE(dialogs_->calls.first().kind, QStringLiteral("form"));
    }

private:
    template <typename T>
    T* child(const QString& name) const
    {
        // The search goes through all levels below the window. A missing name aborts the run with
        // that name, so callers may use the result without checking for null.
        T* widget = form_->findChild<T*>(name);
        if (!widget)
            qFatal("no child %s", qPrintable(name));
        return widget;
    }
    QTableView* grid() const { return child<QTableView>("recordsGrid"); }
    RecordsModel* model() const { return qobject_cast<RecordsModel*>(grid()->model()); }
    // The store answers on its own thread: the window's answers are waited for.
    bool settled() const
    {
        // Waiting keeps the event loop running, which is how answers from the store's thread reach
        // the window. It ends as soon as the window is idle, or gives false after 20 seconds.
        return QTest::qWaitFor([this] { return !form_->isBusy(); }, 20'000);
    }
    void click(const char* button)
    {
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
        QVERIFY(settled());
    }
    QString label() const { return child<QLabel>("totalLabel")->text(); }
    QStringList numbers() const
    {
        QStringList list;
        for (int row = 0; row < model()->rowCount(); ++row)
            list << model()->value(row, SearchInvoiceNumber).toString();
        return list;
    }
    // A point 5 pixels below the row's top edge, in the coordinates of the grid's viewport.
    int rowMiddle(int row) const { return grid()->rowViewportPosition(row) + 5; }
    // visualRect() answers in viewport coordinates, so the click goes to the viewport and not to
    // the grid. The wait covers a correction that is being saved.
    void clickCell(int row, int column)
    {
        const QRect cell = grid()->visualRect(model()->index(row, column));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(settled());
    }

    // Members are destroyed in reverse order, so the window would go before the fake dialogs and
    // the folder even without cleanup().
    std::optional<ProgramFolderFixture> folder_;
    std::optional<FakeDialogs> dialogs_;
    std::unique_ptr<RecordsWindow> form_;
};

// Supplies main() with the application object that widgets need. The .moc file is included because
// the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(RecordsWindowTest)
#include "tst_records_window.moc"
