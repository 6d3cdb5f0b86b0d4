// The main window's manual entry and reimburser lists; the rest of its
// behaviour is in TMainForm.cpp.
#include "desk/TMainForm.h"

#include "gui/Dialogs.h"
#include "gui/GuardedApplication.h"
#include "desk/InvoiceRecording.h"
#include "desk/ManualEntry.h"
#include "desk/TAddBxrForm.h"
#include "store/StoreError.h"

#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

// Manual entry ------------------------------------------------------------

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == Edit_fpdm || watched == Edit_fphm) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Returning true swallows the key. Keys without text, such as arrows, pass; Tab, Backtab
        // and Delete are let through by name because they can carry text. Any other key with text,
        // Backspace included, is decided by AcceptsTypedCharacter.
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab && key->key() != Qt::Key_Delete
            && !text.isEmpty() && !ManualEntry::AcceptsTypedCharacter(text[0]))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TMainForm::Image_jcClick()
{
    const QString code = Edit_fpdm->text();
    const QString number = Edit_fphm->text();
    const QString reimburser = ComboBox2->currentText();
    // Checked before anything changes: a refused entry keeps its fields and leaves CurrentBxr
    // alone.
    const QString refusal = ManualEntry::CheckSubmission(code, number, reimburser);
    if (!refusal.isEmpty()) {
        Dialogs::current().message(this, refusal, QStringLiteral("提示"), QMessageBox::NoIcon, QMessageBox::Ok);
        return;
    }
    const QString date = ManualEntry::InvoiceDateText(Date_kprq->date());
    CurrentBxr = reimburser;
    RecordResult result;
    try {
        // This panel has no amount or check code field, so a fixed amount and an empty check code
        // are passed.
        result = RecordInvoice(context_, TypedMethod, number, ManualEntry::TypedAmount, date, QString(), code, CurrentBxr);
    } catch (const StoreError& error) {
        ShowErrorBox(error.message());
        return;
    }
    switch (result.outcome) {
    case RecordOutcome::Recorded:
        Label_msg1->setText(QStringLiteral("报销成功！"));
        Label_num1->setText(countRecords());
        break;
    case RecordOutcome::AlreadyRecorded:
        Label_msg1->setText(QStringLiteral("已报销！"));
        break;
    case RecordOutcome::LookupFailed:
        showLookupError(result.lookupError);
        // The operator retries once the database answers again: the fields stay.
        Label_msg1->setText(QStringLiteral("查询失败！"));
        return;
    }
    // Reached when the invoice is recorded now or was recorded before; both leave the fields empty
    // for the next invoice. A StoreError returns earlier and keeps them.
    Edit_fpdm->clear();
    Edit_fphm->clear();
}

// Reimbursers -------------------------------------------------------------

void TMainForm::LoadReimbursers()
{
    BxrFilePath = context_.reimburserListPath();
    bxrFile_ = std::make_unique<ReimburserFile>(BxrFilePath);
    const QStringList names = bxrFile_->load();
    ComboBox1->addItems(names);
    ComboBox2->addItems(names);
    // Selects the last name: three names give index 2. An empty list gives -1, no selection, and
    // CurrentBxr becomes empty.
    ComboBox1->setCurrentIndex(names.size() - 1);
    ComboBox2->setCurrentIndex(names.size() - 1);
    CurrentBxr = ComboBox1->currentText();
}

void TMainForm::ComboBox1Change()
{
    CurrentBxr = ComboBox1->currentText();
}

void TMainForm::ComboBox2Change()
{
    CurrentBxr = ComboBox2->currentText();
}

void TMainForm::SelectCurrentBxr(bool manualPanel)
{
    QComboBox* list = manualPanel ? ComboBox2 : ComboBox1;
    // The match is exact. If CurrentBxr is not in the list, the selection stays as it is.
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i) == CurrentBxr) {
            list->setCurrentIndex(i);
            return;
        }
    }
}

void TMainForm::Label6Click()
{
    // The name typed into the dialog must not be captured as a scan. Hooking again needs no check
    // of the mode, since this link sits on the scan panel.
    UnhookRawInput();
    AddReimburser(ComboBox1, ComboBox2);
    HookRawInput();
}

void TMainForm::Label7Click()
{
    AddReimburser(ComboBox2, ComboBox1);
}

void TMainForm::AddReimburser(QComboBox* ownList, QComboBox* otherList)
{
    TAddBxrForm form(this);
    Dialogs::current().execForm(&form);
    // Both are tested because BxrName can hold a refused name when the dialog was closed without
    // confirming.
    if (!form.Confirmed || form.BxrName.isEmpty())
        return;
    const QString name = form.BxrName;
    // Set by hand, since setCurrentIndex does not emit activated and the change handlers will not
    // run.
    CurrentBxr = name;
    for (int i = 0; i < ownList->count(); ++i) {
        // A name already listed is only selected; it is neither added again nor written to the
        // file.
        if (ownList->itemText(i) == name) {
            ownList->setCurrentIndex(i);
            return;
        }
    }
    ownList->addItem(name);
    ownList->setCurrentIndex(ownList->count() - 1);
    // The other list gets the name too, so SelectCurrentBxr can find it at the next mode switch.
    otherList->addItem(name);
    // If the file cannot be written, the name stays in both lists while the program runs, and the
    // user is warned.
    const QString failure = bxrFile_->append(name);
    if (!failure.isEmpty())
        Dialogs::current().message(this, BxrFilePath + QStringLiteral("：") + failure, QStringLiteral("出现异常"),
                                   QMessageBox::Warning);
}
