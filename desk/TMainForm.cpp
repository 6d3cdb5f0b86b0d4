/*
 * Switches the desk window between scan and manual entry and turns captured keys into recorded
 * invoices. A key accepted by keyRule_ is added to ScanBuffer and then typed into the hidden
 * DataEdit, whose change signal runs DataEditChange. That method waits until ScanBuffer is
 * complete, reads the fields from DataEdit's text, records them and starts the countdown back to
 * the waiting status. ScanBuffer and DataEdit describe the same scan and have to be cleared
 * together. The key hook is on in scan mode and off in manual mode and while the records window is
 * open.
 */
#include "desk/TMainForm.h"

#include "gui/Dialogs.h"
#include "gui/GuardedApplication.h"
#include "base/ProgramContext.h"
#include "desk/ClickableLabel.h"
#include "desk/CommaText.h"
#include "desk/DeskLook.h"
#include "desk/InputDevices.h"
#include "desk/InvoiceRecording.h"
#include "desk/RawKeyHook.h"
#include "desk/ScanKeys.h"
#include "records/TListForm.h"
#include "store/DatabaseConnection.h"
#include "store/Reimbursements.h"
#include "store/StoreError.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

// The pictures live in this static library's resource; its initialiser is not linked in by itself.
static void initDeskResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this function stands outside the
    // unnamed one below.
    Q_INIT_RESOURCE(desk);
}

namespace {

void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// The memo's text for the log: the payload without the Enter key's line break.
QString payloadForLog(QString text)
{
    // Only line breaks at the end go: "a,b\r\n" becomes "a,b", and a break inside the text stays.
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

}  // namespace

TMainForm::TMainForm(const ProgramContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      hook_(std::make_unique<RawKeyHook>(this, [this](int vk, const QString& text) { HandleRawInput(vk, text); })),
      keyRule_(std::make_unique<ScanKeyRule>())
{
    // Has to come before buildControls, which loads its pictures from this resource.
    initDeskResources();
    buildControls();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, DeskLook::WindowColour);
    setPalette(palette);
    DataEdit->hide();
    Label_fphm_sm->clear();
    Timer1->stop();
    connectControls();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    LoadReimbursers();
    try {
        walKeeper_ = std::make_unique<DatabaseConnection>(context_);
    } catch (const StoreError&) {
        // The first operation reports what is wrong with the database.
    }
}

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs their full definitions.
TMainForm::~TMainForm() = default;

void TMainForm::connectControls()
{
    connect(Image_sm, &ClickableLabel::clicked, this, &TMainForm::Image_smClick);
    connect(Image_sx, &ClickableLabel::clicked, this, &TMainForm::Image_sxClick);
    connect(Label_result, &ClickableLabel::clicked, this, &TMainForm::Label_resultClick);
    connect(Label6, &ClickableLabel::clicked, this, &TMainForm::Label6Click);
    connect(Label7, &ClickableLabel::clicked, this, &TMainForm::Label7Click);
    connect(Image_jc, &ClickableLabel::clicked, this, &TMainForm::Image_jcClick);
    connect(ComboBox1, &QComboBox::activated, this, &TMainForm::ComboBox1Change);
    connect(ComboBox2, &QComboBox::activated, this, &TMainForm::ComboBox2Change);
    connect(DataEdit, &QPlainTextEdit::textChanged, this, &TMainForm::DataEditChange);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    // These two fields send their key presses through eventFilter, which drops unwanted
    // characters.
    Edit_fpdm->installEventFilter(this);
    Edit_fphm->installEventFilter(this);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. With shown_, the start into scan mode happens only once.
    if (!event->spontaneous() && !shown_) {
        shown_ = true;
        FormShow();
    }
}

void TMainForm::FormShow()
{
    Image_smClick();
}

// Entry modes -------------------------------------------------------------

void TMainForm::Image_smClick()
{
    // One picture of each pair is visible: the active mode shows its bright tab, which has no
    // click handler, and the other mode its dark, clickable one.
    Image_sx->show();
    Image_sx1->hide();
    Image_sm->hide();
    Image_sm1->show();
    Panel_center1->show();
    Panel_center2->hide();
    ScannerCheck();
    HookRawInput();
    // Label_resultClick reads this to decide whether to hook again.
    ScanModeOn = true;
    context_.log(QStringLiteral("扫描录入"));
    Label_num->setText(countRecords());
    // The reimburser may have been changed on the other panel, so this list is brought into line
    // with CurrentBxr.
    SelectCurrentBxr(false);
}

void TMainForm::Image_sxClick()
{
    Image_sx->hide();
    Image_sx1->show();
    Image_sm->show();
    Image_sm1->hide();
    Panel_center1->hide();
    Panel_center2->show();
    Date_kprq->setDate(QDate::currentDate());
    // Keys typed into the manual fields must not end up in ScanBuffer.
    UnhookRawInput();
    DeviceList.clear();
    ScanModeOn = false;
    context_.log(QStringLiteral("手动录入"));
    Label_num1->setText(countRecords());
    SelectCurrentBxr(true);
}

void TMainForm::Label_resultClick()
{
    UnhookRawInput();
    // The error is caught here, so the hook and both counters are restored even when the records
    // window fails to open.
    try {
        TListForm form(context_, this);
        Dialogs::current().execForm(&form);
    } catch (const StoreError& error) {
        ShowErrorBox(error.message());
    }
    if (ScanModeOn)
        HookRawInput();
    const QString count = countRecords();
    Label_num->setText(count);
    Label_num1->setText(count);
}

void TMainForm::Timer1Timer()
{
    if (!ResetArmed)
        return;
    // Ticks one to three only count; the fourth clears the outcome and stops the timer until the
    // next scan arms it.
    if (++ResetTicks < 4)
        return;
    ResetArmed = false;
    ResetTicks = 0;
    Label_fphm_sm->clear();
    showStatus(QStringLiteral("等待扫描"), DeskLook::DarkShadow);
    Timer1->stop();
}

void TMainForm::showStatus(const QString& text, const QColor& colour)
{
    setTextColour(Label_msg, colour);
    Label_msg->setText(text);
}

// Scanner capture ---------------------------------------------------------

void TMainForm::ScannerCheck()
{
    DeviceList = EnumRawDevices();
    for (const QString& entry : DeviceList) {
        context_.log(QStringLiteral("设备名称：") + entry);
        // The first match hides the hint and ends the search, so devices after it are not logged.
        if (entry.contains(ScannerDescription)) {
            Label_smq->hide();
            return;
        }
        Label_smq->show();
    }
}

void TMainForm::HookRawInput()
{
    hook_->hook();
    context_.log(QStringLiteral("===================hook==================="));
    DataEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
}

void TMainForm::UnhookRawInput()
{
    hook_->unhook();
    context_.log(QStringLiteral("===================unhook==================="));
}

bool TMainForm::isHooked() const
{
    return hook_->isHooked();
}

void TMainForm::HandleRawInput(int virtualKey, const QString& text)
{
    const std::optional<QChar> stored = keyRule_->take(virtualKey);
    if (!stored)
        return;
    // The buffer has to grow first: ForwardKey changes DataEdit, which calls DataEditChange at
    // once, and that tests the buffer. In the other order the key that completes a scan would not
    // be counted yet.
    ScanBuffer += *stored;
    ForwardKey(virtualKey, text);
}

void TMainForm::ForwardKey(int virtualKey, const QString& text)
{
    // textCursor() returns a copy, but edits made through it change the document and emit
    // textChanged, even though the editor is hidden.
    QTextCursor cursor = DataEdit->textCursor();
    cursor.movePosition(QTextCursor::End);
    if (virtualKey == VirtualKey::Backspace) {
        cursor.deletePreviousChar();
        return;
    }
    const QString typed = TypedText(virtualKey, text);
    // Control characters other than line feed and tab are dropped: Escape (27) goes, the digit 5
    // (53) stays.
    if (typed.isEmpty() || (typed[0].unicode() < 32 && typed != u"\n" && typed != u"\t"))
        return;
    cursor.insertText(typed);
}

// Scan recording ----------------------------------------------------------

void TMainForm::DataEditChange()
{
    const QString text = DataEdit->toPlainText();
    const QStringList FieldList = SplitCommaText(text);
    const bool complete = IsScanComplete(ScanBuffer);
    const std::optional<InvoiceFields> invoice = InvoiceFieldsOf(FieldList);
    // This runs after every forwarded key, so most calls during a scan end here.
    if (!complete)
        return;
    if (!invoice) {
        Label_fphm_sm->setText(QStringLiteral("您扫的不是发票信息！"));
        ClearScan();
        return;
    }
    if (invoice->code.isEmpty() || invoice->number.isEmpty()) {
        ClearScan();
        return;
    }
    context_.log(QStringLiteral("扫描结果：") + payloadForLog(text));
    Label_fphm_sm->setText(QStringLiteral("发票号码：") + invoice->number);
    RecordResult result;
    try {
        result = RecordInvoice(context_, ScannedMethod, invoice->number, invoice->amount, invoice->date, invoice->checkCode,
                                invoice->code, CurrentBxr);
    } catch (const StoreError& error) {
        // Cleared before the box opens, so the failed scan is gone while the box waits for an
        // answer.
        ClearScan();
        ShowErrorBox(error.message());
        return;
    }
    switch (result.outcome) {
    case RecordOutcome::Recorded:
        showStatus(QStringLiteral("报销成功!"), DeskLook::DarkShadow);
        Label_num->setText(countRecords());
        break;
    case RecordOutcome::AlreadyRecorded:
        showStatus(QStringLiteral("已报销!"), DeskLook::Red);
        break;
    case RecordOutcome::LookupFailed:
        showLookupError(result.lookupError);
        showStatus(QStringLiteral("查询失败!"), DeskLook::Red);
        break;
    }
    ClearScan();
    ResetArmed = true;
    // A timer already running is not restarted, only its count, so the wait can be up to one tick
    // short of four seconds.
    ResetTicks = 0;
    if (!Timer1->isActive())
        Timer1->start();
}

QString TMainForm::countRecords()
{
    try {
        return CountRecords(context_);
    } catch (const StoreError& error) {
        Dialogs::current().message(this, error.message(), QStringLiteral("出现异常"), QMessageBox::Information);
        context_.log(QStringLiteral("获取扫描总数异常：") + error.message());
        return QStringLiteral("0");
    }
}

void TMainForm::showLookupError(const QString& message)
{
    Dialogs::current().message(nullptr, message, QStringLiteral("出现异常"), QMessageBox::Information);
}

void TMainForm::ClearScan()
{
    // The buffer goes first because clearing DataEdit runs DataEditChange again, which must find
    // an empty buffer and not the finished scan.
    ScanBuffer.clear();
    DataEdit->clear();
}
