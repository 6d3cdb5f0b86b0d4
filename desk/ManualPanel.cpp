#include "desk/ManualPanel.h"

#include "desk/DeskLook.h"
#include "desk/DeskStore.h"
#include "desk/DeskWidgets.h"
#include "desk/ManualEntry.h"
#include "desk/PlainButton.h"
#include "desk/RecordCount.h"
#include "desk/Reimbursers.h"
#include "gui/DatePicker.h"
#include "gui/Dialogs.h"
#include "gui/GuardedApplication.h"
#include "gui/ShortDateFormat.h"
#include "invoice/InvoiceKey.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStringListModel>
#include <QVBoxLayout>

namespace {
constexpr int FormLeft = 236;
constexpr int LabelWidth = 94;
constexpr int RowHeight = 24;
}  // namespace

ManualPanel::ManualPanel(DeskStore& store, Reimbursers& reimbursers, RecordCount& count, QWidget* parent)
    : QWidget(parent), store_(store), reimbursers_(reimbursers), count_(count)
{
    setObjectName(QStringLiteral("manualPanel"));
    buildWidgets();
    connect(&count, &RecordCount::changed, countLabel_, &QLabel::setText);
    connect(&store, &DeskStore::waitingChanged, this, &ManualPanel::showWaiting);
    connect(reimburserList_, &QComboBox::activated, this,
        [this] { reimbursers_.setCurrent(reimburserList_->currentText()); });
    connect(addReimburserLink_, &PlainButton::clicked, this, &ManualPanel::addReimburserRequested);
    connect(submitButton_, &PlainButton::clicked, this, &ManualPanel::submit);
    invoiceCodeEdit_->installEventFilter(this);
    invoiceNumberEdit_->installEventFilter(this);
}

void ManualPanel::buildWidgets()
{
    const QFont base = DeskLook::font(11);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(
        DeskWidgets::counter(this, &countLabel_, "manualCountLabel", "manualCountCaption", "manualCountUnit"), 0, 0,
        Qt::AlignLeft | Qt::AlignTop);

    invoiceCodeEdit_ = new QLineEdit(this);
    invoiceCodeEdit_->setObjectName(QStringLiteral("invoiceCodeEdit"));
    invoiceCodeEdit_->setMaxLength(KeyDigits::CodeMax);
    invoiceCodeEdit_->setFixedSize(170, RowHeight);
    invoiceNumberEdit_ = new QLineEdit(this);
    invoiceNumberEdit_->setObjectName(QStringLiteral("invoiceNumberEdit"));
    invoiceNumberEdit_->setMaxLength(KeyDigits::FullyDigitalNumber);
    invoiceNumberEdit_->setFixedSize(170, RowHeight);
    reimburserList_ = new QComboBox(this);
    reimburserList_->setObjectName(QStringLiteral("manualReimburserList"));
    reimburserList_->setFont(DeskLook::font(12));
    reimburserList_->setModel(reimbursers_.model());
    reimburserList_->setFixedSize(120, RowHeight);
    addReimburserLink_ = DeskWidgets::link(this, "addManualReimburserLink", tr("点击添加"), DeskLook::Highlight);
    addReimburserLink_->setFixedSize(70, RowHeight);
    invoiceDateEdit_ = new DatePicker(QDate::currentDate(), this);
    invoiceDateEdit_->setMaximumDate(QDate::currentDate());
    invoiceDateEdit_->setObjectName(QStringLiteral("invoiceDateEdit"));
    invoiceDateEdit_->setCalendarPopup(true);
    invoiceDateEdit_->setDisplayFormat(ShortDateFormat());
    invoiceDateEdit_->setFixedSize(120, RowHeight);
    submitButton_ = new PlainButton(QPixmap(QStringLiteral(":/desk/button_check.png")), this);
    submitButton_->setObjectName(QStringLiteral("submitButton"));
    resultLabel_ = DeskWidgets::label(this, "manualResultLabel", QString(), base, DeskLook::Red, Qt::AlignCenter);
    resultLabel_->setFixedSize(345, 22);
    previousReimbursementLabel_ =
        DeskWidgets::label(this, "manualPreviousReimbursementLabel", QString(), base, DeskLook::Red, Qt::AlignCenter);
    previousReimbursementLabel_->setFixedSize(345, 22);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(0);
    column->addWidget(formRow("invoiceCodeLabel", tr("* 发票代码："), Qt::black, 11, invoiceCodeEdit_));
    column->addSpacing(6);
    column->addWidget(formRow("invoiceNumberLabel", tr("* 发票号码："), Qt::black, 11, invoiceNumberEdit_));
    column->addSpacing(6);
    column->addWidget(
        formRow("manualReimburserLabel", tr("报销人："), DeskLook::Red, 13, reimburserList_, addReimburserLink_));
    column->addSpacing(6);
    column->addWidget(formRow("invoiceDateLabel", tr("开票日期："), Qt::black, 11, invoiceDateEdit_));
    column->addSpacing(10);
    auto* submitRow = new QHBoxLayout;
    submitRow->setContentsMargins(FormLeft + LabelWidth + 4, 0, 0, 0);
    submitRow->addWidget(submitButton_);
    submitRow->addStretch(1);
    column->addLayout(submitRow);
    column->addSpacing(8);
    column->addWidget(resultLabel_, 0, Qt::AlignHCenter);
    column->addWidget(previousReimbursementLabel_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    grid->addLayout(column, 0, 0);
}

// "label: field" with the label right-aligned before the field, as every row of the form.
QWidget* ManualPanel::formRow(
    const char* labelName, const QString& text, const QColor& colour, int pixelSize, QWidget* field, QWidget* after)
{
    auto* row = new QWidget(this);
    row->setFixedHeight(RowHeight);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(FormLeft, 0, 0, 0);
    layout->setSpacing(0);
    QLabel* caption =
        DeskWidgets::label(row, labelName, text, DeskLook::font(pixelSize), colour, Qt::AlignRight | Qt::AlignVCenter);
    caption->setFixedSize(LabelWidth, RowHeight);
    layout->addWidget(caption);
    layout->addSpacing(4);
    field->setParent(row);
    layout->addWidget(field);
    if (after) {
        after->setParent(row);
        layout->addSpacing(8);
        layout->addWidget(after);
    }
    layout->addStretch(1);
    return row;
}

void ManualPanel::enter()
{
    // No invoice is dated after today.
    invoiceDateEdit_->setMaximumDate(QDate::currentDate());
    invoiceDateEdit_->setDate(QDate::currentDate());
    selectCurrentReimburser();
}

void ManualPanel::selectCurrentReimburser()
{
    const int index = reimbursers_.indexOf(reimbursers_.current());
    if (index >= 0)
        reimburserList_->setCurrentIndex(index);
}

// The edits take digits only; Tab and Delete keep their work.
bool ManualPanel::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == invoiceCodeEdit_ || watched == invoiceNumberEdit_) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab && key->key() != Qt::Key_Delete &&
            !text.isEmpty() && !ManualEntry::AcceptsTypedCharacter(text[0]))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ManualPanel::submit()
{
    if (submitting_)
        return;  // the last submission is still being recorded
    InvoiceFields invoice;
    invoice.code = invoiceCodeEdit_->text();
    invoice.number = invoiceNumberEdit_->text();
    const QString reimburser = reimburserList_->currentText();
    QString refusal = ManualEntry::CheckSubmission(invoice.code, invoice.number, reimburser);
    if (refusal.isEmpty())
        refusal = invoiceDateEdit_->typedRefusal();
    if (!refusal.isEmpty()) {
        Dialogs::current().message(window(), refusal, tr("提示"), QMessageBox::NoIcon, QMessageBox::Ok);
        return;
    }
    invoice.amount = ManualEntry::TypedAmount;
    invoice.date = ManualEntry::InvoiceDateText(invoiceDateEdit_->date());
    reimbursers_.setCurrent(reimburser);
    submitting_ = true;
    store_.record(invoice, TypedMethod, reimburser, [this](const DeskRecording& recording) {
        show(recording);
        submitting_ = false;
    });
}

void ManualPanel::show(const DeskRecording& recording)
{
    if (!recording.result) {
        ShowErrorBox(recording.refusal);
        return;
    }
    const RecordResult& result = *recording.result;
    previousReimbursementLabel_->clear();
    count_.show(recording.counted);
    switch (result.outcome) {
    case RecordOutcome::Recorded:
        resultLabel_->setText(tr("报销成功！"));
        if (!result.previous.reimbursedAt.isEmpty())
            previousReimbursementLabel_->setText(tr("上次提交已记录：") + PreviousReimbursementText(result.previous));
        break;
    case RecordOutcome::AlreadyRecorded:
        resultLabel_->setText(tr("已报销！"));
        previousReimbursementLabel_->setText(PreviousReimbursementText(result.previous));
        break;
    case RecordOutcome::LookupFailed:
        Dialogs::current().message(nullptr, result.problem, tr("出现异常"), QMessageBox::Information);
        // The operator retries once the database answers again: the fields stay.
        resultLabel_->setText(tr("查询失败！"));
        return;
    case RecordOutcome::Unconfirmed:
        Dialogs::current().message(nullptr, result.problem, tr("无法确定是否已记录"), QMessageBox::Warning);
        // Submitting the same fields again tells whether it was stored.
        resultLabel_->setText(tr("请重新提交核对"));
        return;
    }
    invoiceCodeEdit_->clear();
    invoiceNumberEdit_->clear();
}

void ManualPanel::showWaiting(bool waiting)
{
    const QString text = tr("查询中…");
    if (waiting && resultLabel_->text() != text) {
        resultBeforeWaiting_ = resultLabel_->text();
        resultLabel_->setText(text);
    } else if (!waiting && resultLabel_->text() == text) {
        resultLabel_->setText(resultBeforeWaiting_);
    }
}

void ManualPanel::saveEntries()
{
    saved_ = {invoiceCodeEdit_->text(), invoiceNumberEdit_->text(), invoiceDateEdit_->date(),
        reimburserList_->currentIndex(), reimbursers_.current()};
}

void ManualPanel::restoreEntries()
{
    invoiceCodeEdit_->setText(saved_.code);
    invoiceNumberEdit_->setText(saved_.number);
    invoiceDateEdit_->setDate(saved_.date);
    reimburserList_->setCurrentIndex(saved_.reimburser);
    reimbursers_.setCurrent(saved_.currentReimburser);
}
