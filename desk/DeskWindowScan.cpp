// The desk window's scan entry: the scanner check, the keyboard capture, the
// hidden memo that collects a payload and the recording of a complete scan.
#include "desk/DeskWindow.h"

#include "invoice/CommaText.h"
#include "invoice/InvoicePayload.h"
#include "desk/DeskLook.h"
#include "invoice/InvoiceRecording.h"
#include "desk/ScanKeyboardCapture.h"
#include "desk/ScanKeys.h"
#include "gui/GuardedApplication.h"
#include "store/StoreError.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

namespace {

// The memo's text for the log: the payload without the Enter key's line break.
QString payloadForLog(QString text)
{
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

}  // namespace

void DeskWindow::checkScanner()
{
    inputDevices_ = ListInputDevices(inputDeviceRoot_);
    for (const QString& entry : inputDevices_) {
        context_.log(QStringLiteral("设备名称：") + entry);
        if (entry.contains(ScannerDescription)) {
            scannerHintLabel_->hide();
            return;
        }
        scannerHintLabel_->show();
    }
}

void DeskWindow::startKeyCapture()
{
    keyCapture_->start();
    context_.log(QStringLiteral("===================hook==================="));
    scanMemo_->setAttribute(Qt::WA_InputMethodEnabled, false);
}

void DeskWindow::stopKeyCapture()
{
    keyCapture_->stop();
    context_.log(QStringLiteral("===================unhook==================="));
}

void DeskWindow::takeScanKey(int virtualKey, const QString& text)
{
    const std::optional<QChar> stored = keyRule_->take(virtualKey);
    if (!stored)
        return;
    scanBuffer_ += *stored;
    typeIntoMemo(virtualKey, text);
}

void DeskWindow::typeIntoMemo(int virtualKey, const QString& text)
{
    QTextCursor cursor = scanMemo_->textCursor();
    cursor.movePosition(QTextCursor::End);
    if (virtualKey == VirtualKey::Backspace) {
        cursor.deletePreviousChar();
        return;
    }
    const QString typed = TypedText(virtualKey, text);
    if (typed.isEmpty() || (typed[0].unicode() < 32 && typed != u"\n" && typed != u"\t"))
        return;
    cursor.insertText(typed);
}

void DeskWindow::takeScanText()
{
    // A scan completed while a message box is open waits for the box to close.
    if (!IsScanComplete(scanBuffer_) || keyCapture_->isMessageBoxOpen())
        return;
    const QString text = scanMemo_->toPlainText();
    const std::optional<InvoiceFields> fields = InvoiceFieldsOf(SplitCommaText(text));
    if (fields)
        context_.log(QStringLiteral("扫描结果：") + payloadForLog(text));
    const std::optional<InvoiceFields> invoice = fields ? ShapedInvoice(*fields) : std::nullopt;
    if (!invoice) {
        previousReimbursementLabel_->clear();
        scannedNumberLabel_->setText(QStringLiteral("您扫的不是发票信息！"));
        clearScan();
        return;
    }
    scannedNumberLabel_->setText(QStringLiteral("发票号码：") + invoice->number);
    recordScan(*invoice);
}

void DeskWindow::recordScan(const InvoiceFields& invoice)
{
    RecordResult result;
    try {
        result = RecordInvoice(context_, *store_, invoice, ScannedMethod, currentReimburser_);
    } catch (const StoreError& error) {
        clearScan();
        showBox([&] { ShowErrorBox(error.message()); });
        return;
    }
    // The next scan may be typed while a message box below is open.
    clearScan();
    previousReimbursementLabel_->clear();
    switch (result.outcome) {
    case RecordOutcome::Recorded:
        showStatus(QStringLiteral("报销成功!"), DeskLook::DarkShadow);
        scanCountLabel_->setText(countRecords());
        break;
    case RecordOutcome::AlreadyRecorded:
        showStatus(QStringLiteral("已报销!"), DeskLook::Red);
        previousReimbursementLabel_->setText(PreviousReimbursementText(result.previous));
        break;
    case RecordOutcome::NotAnInvoice:
        scannedNumberLabel_->setText(QStringLiteral("您扫的不是发票信息！"));
        break;
    case RecordOutcome::LookupFailed:
        showLookupError(result.problem);
        showStatus(QStringLiteral("查询失败!"), DeskLook::Red);
        break;
    }
    // A scan while the result is shown starts the count again, not the timer's phase.
    resetTicks_ = 0;
    if (!resetTimer_->isActive())
        resetTimer_->start();
}

void DeskWindow::clearScan()
{
    scanBuffer_.clear();
    scanMemo_->clear();
}
