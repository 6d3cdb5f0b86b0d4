/*
 * Lays out scan entry and passes scanned payloads to the store one at a time. takePayload queues
 * the text; takeNextPayload parses it and either refuses it on the spot or hands it to the store,
 * whose callback shows the outcome and takes the next one. While recording_ is true, payloads only
 * pile up in payloads_. Outcomes share one status label and one timer, which either returns the
 * label to waiting or is stopped so that the outcome stays. The widgets have to be built first, as
 * the constructor's connections use them.
 */
#include "desk/ScanPanel.h"

#include "desk/DeskLook.h"
#include "desk/DeskStore.h"
#include "desk/DeskWidgets.h"
#include "desk/InputDevices.h"
#include "desk/PlainButton.h"
#include "desk/RecordCount.h"
#include "desk/Reimbursers.h"
#include "desk/ScanKeyboardCapture.h"
#include "gui/Dialogs.h"
#include "gui/GuardedApplication.h"
#include "invoice/CommaText.h"
#include "invoice/InvoicePayload.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int StatusResetTicks = 4;
}

ScanPanel::ScanPanel(const ProgramContext& context, DeskStore& store, Reimbursers& reimbursers,
    ScanKeyboardCapture& capture, RecordCount& count, QWidget* parent)
    : QWidget(parent), context_(context), store_(store), reimbursers_(reimbursers), capture_(capture), count_(count)
{
    setObjectName(QStringLiteral("scanPanel"));
    buildWidgets();
    resetTimer_ = new QTimer(this);
    resetTimer_->setObjectName(QStringLiteral("resetTimer"));
    resetTimer_->setInterval(1000);
    connect(resetTimer_, &QTimer::timeout, this, &ScanPanel::countDownStatus);
    // Once the label is built, this panel changes the counter only through this signal; show()
    // hands new counts to RecordCount instead.
    connect(&count, &RecordCount::changed, countLabel_, &QLabel::setText);
    connect(&store, &DeskStore::waitingChanged, this, &ScanPanel::showWaiting);
    // QComboBox emits activated for the user's choices only, so selectCurrentReimburser can move
    // the index without writing back to reimbursers_.
    connect(reimburserList_, &QComboBox::activated, this,
        [this] { reimbursers_.setCurrent(reimburserList_->currentText()); });
    connect(addReimburserLink_, &PlainButton::clicked, this, &ScanPanel::addReimburserRequested);
}

void ScanPanel::buildWidgets()
{
    using namespace DeskWidgets;
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(counter(this, &countLabel_, "scanCountLabel", "scanCountCaption", "scanCountUnit"), 0, 0,
        Qt::AlignLeft | Qt::AlignTop);

    statusLabel_ =
        label(this, "scanStatusLabel", tr("等待扫描"), DeskLook::font(40, true), DeskLook::DarkShadow, Qt::AlignCenter);
    statusLabel_->setFixedSize(256, 65);
    scannedNumberLabel_ =
        label(this, "scannedNumberLabel", QString(), DeskLook::font(20), DeskLook::DarkShadow, Qt::AlignCenter);
    scannedNumberLabel_->setFixedSize(420, 30);
    // Under "已报销!": when and for whom the invoice was recorded.
    previousReimbursementLabel_ =
        label(this, "previousReimbursementLabel", QString(), DeskLook::font(13), DeskLook::Red, Qt::AlignCenter);
    previousReimbursementLabel_->setFixedSize(420, 22);
    scannerHintLabel_ =
        label(this, "scannerHintLabel", tr("请连接扫描枪！"), DeskLook::font(11), DeskLook::Red, Qt::AlignCenter);
    scannerHintLabel_->setFixedSize(200, 20);

    auto* column = new QVBoxLayout;
    // The margin, fixed heights and spacings add up to fixed rows: status at 44, number at 110 (44
    // + 65 + 1), previous reimbursement at 142, reimburser row at 172, scanner hint at 200.
    // Changing one height moves every row below it.
    column->setContentsMargins(0, 44, 0, 0);
    column->setSpacing(0);
    column->addWidget(statusLabel_, 0, Qt::AlignHCenter);
    column->addSpacing(1);
    column->addWidget(scannedNumberLabel_, 0, Qt::AlignHCenter);
    column->addSpacing(2);
    column->addWidget(previousReimbursementLabel_, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(buildReimburserRow());
    column->addSpacing(4);
    column->addWidget(scannerHintLabel_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // Same grid cell as the counter, so the two overlap and the counter takes no height from the
    // column.
    grid->addLayout(column, 0, 0);
}

QWidget* ScanPanel::buildReimburserRow()
{
    auto* row = new QWidget(this);
    row->setFixedHeight(24);
    auto* layout = new QHBoxLayout(row);
    // From this margin the row runs caption 150 to 220, list 224 to 354, link 364 to 434.
    layout->setContentsMargins(150, 0, 0, 0);
    layout->setSpacing(0);
    QLabel* caption = DeskWidgets::label(
        row, "reimburserLabel", tr("报销人："), DeskLook::font(13), DeskLook::Red, Qt::AlignRight | Qt::AlignVCenter);
    caption->setFixedSize(70, 24);
    reimburserList_ = new QComboBox(row);
    reimburserList_->setObjectName(QStringLiteral("reimburserList"));
    reimburserList_->setFont(DeskLook::font(12));
    // The list shows the model owned by the reimbursers object, so nothing here copies names into
    // it.
    reimburserList_->setModel(reimbursers_.model());
    reimburserList_->setFixedSize(130, 24);
    addReimburserLink_ = DeskWidgets::link(row, "addReimburserLink", tr("点击添加"), DeskLook::Highlight);
    addReimburserLink_->setFixedSize(70, 24);
    layout->addWidget(caption);
    layout->addSpacing(4);
    layout->addWidget(reimburserList_);
    layout->addSpacing(10);
    layout->addWidget(addReimburserLink_);
    layout->addStretch(1);
    return row;
}

void ScanPanel::enter(const QString& inputDeviceRoot)
{
    checkScanner(inputDeviceRoot);
    selectCurrentReimburser();
}

void ScanPanel::selectCurrentReimburser()
{
    const int index = reimbursers_.indexOf(reimbursers_.current());
    // A current reimburser that is not listed, or none at all, leaves the selection as it was.
    if (index >= 0)
        reimburserList_->setCurrentIndex(index);
}

void ScanPanel::checkScanner(const QString& inputDeviceRoot)
{
    for (const QString& entry : ListInputDevices(inputDeviceRoot)) {
        context_.log(QStringLiteral("设备名称：") + entry);
        // The first matching device settles it: the hint goes and later devices are not logged.
        // Each device before it shows the hint, and an empty list leaves the hint unchanged.
        if (entry.contains(ScannerDescription)) {
            scannerHintLabel_->hide();
            return;
        }
        scannerHintLabel_->show();
    }
}

void ScanPanel::takePayload(const QString& payload)
{
    // Queue first, then start if idle: a payload that arrives during a recording waits behind the
    // earlier ones and keeps its place.
    payloads_.append(payload);
    if (!recording_)
        takeNextPayload();
}

void ScanPanel::takeNextPayload()
{
    // Payloads refused here go round the loop again at once. One that reaches the store sets
    // recording_, which ends the loop until the callback resumes it.
    while (!recording_ && !payloads_.isEmpty()) {
        const QString payload = payloads_.takeFirst();
        const std::optional<InvoiceFields> fields = InvoiceFieldsOf(SplitCommaText(payload));
        if (fields)
            context_.log(QStringLiteral("扫描结果：") + payload);
        // There are two gates: the text must split into invoice fields, and those fields must then
        // pass ShapedInvoice. A payload that passes only the first is logged both as a result and
        // as no invoice.
        const std::optional<InvoiceFields> invoice = fields ? ShapedInvoice(*fields) : std::nullopt;
        if (!invoice) {
            context_.log(QStringLiteral("扫描的不是发票信息：") + payload);
            showNotAnInvoice();
            continue;
        }
        scannedNumberLabel_->setText(tr("发票号码：") + invoice->number);
        // Read when the payload's turn comes, not when it was scanned, so a queued payload goes to
        // whoever is current by then.
        if (reimbursers_.current().isEmpty()) {
            refuseWithoutReimburser(*invoice);
            continue;
        }
        // Set before the call: if the callback ran before record() returned, setting it afterwards
        // would leave it true and block the queue for good.
        recording_ = true;
        store_.record(*invoice, ScannedMethod, reimbursers_.current(), [this](const DeskRecording& recording) {
            // Shown while recording_ is still true, so a payload that arrives while show() has a
            // message box open is queued and cannot start a second recording. The callback uses
            // this panel, which therefore has to outlive the request.
            show(recording);
            recording_ = false;
            takeNextPayload();
        });
    }
}

void ScanPanel::show(const DeskRecording& recording)
{
    // No result means that the store refused the request: the refusal is logged and shown, and the
    // counter stays as it was.
    if (!recording.result) {
        context_.log(QStringLiteral("扫描记录失败：") + recording.refusal);
        showStatus(tr("等待扫描"), DeskLook::DarkShadow);
        previousReimbursementLabel_->clear();
        // The lambda borrows the recording by reference, so it must run before showMessageBox
        // returns.
        capture_.showMessageBox([&] { ShowErrorBox(recording.refusal); });
        return;
    }
    previousReimbursementLabel_->clear();
    count_.show(recording.counted);
    const RecordResult& result = *recording.result;
    switch (result.outcome) {
    case RecordOutcome::Recorded:
        showStatus(tr("报销成功!"), DeskLook::DarkShadow);
        // A successful recording can still carry an earlier reimbursement; its details then appear
        // under the success text.
        if (!result.previous.reimbursedAt.isEmpty())
            previousReimbursementLabel_->setText(tr("上次扫描已记录：") + PreviousReimbursementText(result.previous));
        break;
    case RecordOutcome::AlreadyRecorded:
        showStatus(tr("已报销!"), DeskLook::Red);
        previousReimbursementLabel_->setText(PreviousReimbursementText(result.previous));
        // An earlier scan may have left the timer running, and its countdown would wipe this
        // outcome. Returning also skips armStatusReset below.
        resetTimer_->stop();
        return;
    case RecordOutcome::LookupFailed:
        context_.log(QStringLiteral("扫描查询失败：") + result.problem);
        capture_.showMessageBox(
            [&] { Dialogs::current().message(nullptr, result.problem, tr("出现异常"), QMessageBox::Information); });
        showStatus(tr("查询失败!"), DeskLook::Red);
        break;
    case RecordOutcome::Unconfirmed:
        capture_.showMessageBox([&] {
            Dialogs::current().message(nullptr, result.problem, tr("无法确定是否已记录"), QMessageBox::Warning);
        });
        showStatus(tr("请重新扫描核对"), DeskLook::Red);
        resetTimer_->stop();
        return;
    }
    // Only Recorded and LookupFailed get here; for the latter the count starts after its message
    // box has closed.
    armStatusReset();
}

// Nothing is stored: the message says what to do, and "未记录!" stays until the next scan.
void ScanPanel::refuseWithoutReimburser(const InvoiceFields& invoice)
{
    const QString refusal = Reimbursers::noneChosenText();
    context_.log(
        QStringLiteral("扫描未记录：") + invoice.code + u'-' + invoice.number + QStringLiteral("，") + refusal);
    showStatus(tr("未记录!"), DeskLook::Red);
    previousReimbursementLabel_->setText(refusal);
    // Without this, a countdown from the scan before would clear the refusal.
    resetTimer_->stop();
    capture_.showMessageBox(
        [&] { Dialogs::current().message(window(), refusal, tr("提示"), QMessageBox::NoIcon, QMessageBox::Ok); });
}

void ScanPanel::showNotAnInvoice()
{
    showStatus(tr("等待扫描"), DeskLook::DarkShadow);
    previousReimbursementLabel_->clear();
    scannedNumberLabel_->setText(tr("您扫的不是发票信息！"));
    armStatusReset();
}

void ScanPanel::showStatus(const QString& text, const QColor& colour)
{
    QPalette palette = statusLabel_->palette();
    palette.setColor(QPalette::WindowText, colour);
    statusLabel_->setPalette(palette);
    statusLabel_->setText(text);
}

// A store that answers slowly: "查询中…" until it has.
void ScanPanel::showWaiting(bool waiting)
{
    const QString text = tr("查询中…");
    // The label's own text marks the waiting state. A repeated true therefore cannot save "查询中…"
    // as the text to go back to, and a late false cannot overwrite an outcome already shown.
    if (waiting && statusLabel_->text() != text) {
        statusBeforeWaiting_ = statusLabel_->text();
        colourBeforeWaiting_ = statusLabel_->palette().color(QPalette::WindowText);
        // A running countdown would put "等待扫描" over the waiting text while the store is still
        // busy.
        resetTimer_->stop();
        showStatus(text, DeskLook::DarkShadow);
    } else if (!waiting && statusLabel_->text() == text) {
        showStatus(statusBeforeWaiting_, colourBeforeWaiting_);
    }
}

// A scan while the outcome is shown starts the count again, not the timer's phase.
void ScanPanel::armStatusReset()
{
    // Only the count restarts. If the running timer is 0.9 seconds into its beat, the next ticks
    // come after 0.1, 1.1, 2.1 and 3.1 seconds, so the outcome is cleared after 3.1 seconds rather
    // than 4.
    resetTicks_ = 0;
    if (!resetTimer_->isActive())
        resetTimer_->start();
}

void ScanPanel::countDownStatus()
{
    // From 0, ticks one to three only count; the fourth reaches the limit and resets.
    if (++resetTicks_ >= StatusResetTicks)
        resetStatus();
}

void ScanPanel::resetStatus()
{
    resetTicks_ = 0;
    resetTimer_->stop();
    scannedNumberLabel_->clear();
    previousReimbursementLabel_->clear();
    showStatus(tr("等待扫描"), DeskLook::DarkShadow);
}
