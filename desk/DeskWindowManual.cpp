// The desk window's manual entry and reimburser lists.
#include "desk/DeskWindow.h"

#include "base/AppError.h"
#include "desk/AddReimburserDialog.h"
#include "invoice/InvoiceRecording.h"
#include "desk/ManualEntry.h"
#include "desk/ReimburserFile.h"
#include "gui/Dialogs.h"
#include "gui/GuardedApplication.h"
#include "store/StoreError.h"

#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

// Manual entry ------------------------------------------------------------

bool DeskWindow::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == invoiceCodeEdit_ || watched == invoiceNumberEdit_) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab && key->key() != Qt::Key_Delete
            && !text.isEmpty() && !ManualEntry::AcceptsTypedCharacter(text[0]))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DeskWindow::submitManualEntry()
{
    InvoiceFields invoice;
    invoice.code = invoiceCodeEdit_->text();
    invoice.number = invoiceNumberEdit_->text();
    const QString reimburser = manualReimburserList_->currentText();
    const QString refusal = ManualEntry::CheckSubmission(invoice.code, invoice.number, reimburser);
    if (!refusal.isEmpty()) {
        Dialogs::current().message(this, refusal, QStringLiteral("提示"), QMessageBox::NoIcon, QMessageBox::Ok);
        return;
    }
    invoice.amount = ManualEntry::TypedAmount;
    invoice.date = ManualEntry::InvoiceDateText(invoiceDateEdit_->date());
    currentReimburser_ = reimburser;
    RecordResult result;
    try {
        result = RecordInvoice(context_, *store_, invoice, TypedMethod, currentReimburser_);
    } catch (const StoreError& error) {
        ShowErrorBox(error.message());
        return;
    }
    manualPreviousReimbursementLabel_->clear();
    switch (result.outcome) {
    case RecordOutcome::Recorded:
        manualResultLabel_->setText(QStringLiteral("报销成功！"));
        manualCountLabel_->setText(countRecords());
        break;
    case RecordOutcome::AlreadyRecorded:
        manualResultLabel_->setText(QStringLiteral("已报销！"));
        manualPreviousReimbursementLabel_->setText(PreviousReimbursementText(result.previous));
        break;
    case RecordOutcome::NotAnInvoice:
        // The submission's own checks refuse such keys first; nothing was recorded.
        Dialogs::current().message(this, result.problem, QStringLiteral("提示"), QMessageBox::NoIcon, QMessageBox::Ok);
        return;
    case RecordOutcome::LookupFailed:
        showLookupError(result.problem);
        // The operator retries once the database answers again: the fields stay.
        manualResultLabel_->setText(QStringLiteral("查询失败！"));
        return;
    }
    invoiceCodeEdit_->clear();
    invoiceNumberEdit_->clear();
}

// Reimbursers -------------------------------------------------------------

void DeskWindow::loadReimbursers()
{
    const QStringList names = reimburserFile_->load();
    reimburserList_->addItems(names);
    manualReimburserList_->addItems(names);
    reimburserList_->setCurrentIndex(names.size() - 1);
    manualReimburserList_->setCurrentIndex(names.size() - 1);
    currentReimburser_ = reimburserList_->currentText();
}

void DeskWindow::selectReimburser()
{
    if (auto* list = qobject_cast<QComboBox*>(sender()))
        currentReimburser_ = list->currentText();
}

void DeskWindow::showCurrentReimburserIn(QComboBox* list)
{
    const int index = list->findText(currentReimburser_, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        list->setCurrentIndex(index);
}

void DeskWindow::addReimburserFromScanPanel()
{
    stopKeyCapture();
    addReimburser(reimburserList_, manualReimburserList_);
    startKeyCapture();
}

void DeskWindow::addReimburserFromManualPanel()
{
    addReimburser(manualReimburserList_, reimburserList_);
}

void DeskWindow::addReimburser(QComboBox* ownList, QComboBox* otherList)
{
    AddReimburserDialog dialog(this);
    if (Dialogs::current().execForm(&dialog) != QDialog::Accepted || dialog.name().isEmpty())
        return;
    const QString name = dialog.name();
    currentReimburser_ = name;
    const int listed = ownList->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (listed >= 0) {
        ownList->setCurrentIndex(listed);
        return;
    }
    ownList->addItem(name);
    ownList->setCurrentIndex(ownList->count() - 1);
    otherList->addItem(name);
    try {
        reimburserFile_->append(name);
    } catch (const FileError& error) {
        Dialogs::current().message(this, error.message(), QStringLiteral("出现异常"), QMessageBox::Warning);
    }
}
