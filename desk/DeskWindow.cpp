// The desk window's creation, its two entry modes, the records link and the
// status reset; scanning is in DeskWindowScan.cpp, manual entry and the
// reimbursers in DeskWindowManual.cpp, the widgets in DeskWindowLayout.cpp.
#include "desk/DeskWindow.h"

#include "desk/ClickableLabel.h"
#include "desk/DeskLook.h"
#include "desk/InvoiceFileImport.h"
#include "desk/ReimburserFile.h"
#include "desk/ScanKeyboardCapture.h"
#include "desk/ScanKeys.h"
#include "gui/Dialogs.h"
#include "gui/GuardedApplication.h"
#include "records/RecordsWindow.h"
#include "store/StoreError.h"
#include "store/StoreSession.h"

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
    Q_INIT_RESOURCE(desk);
}

namespace {
constexpr int StatusResetTicks = 4;
}

DeskWindow::DeskWindow(const ProgramContext& context, const QString& inputDeviceRoot, QWidget* parent)
    : QWidget(parent),
      context_(context),
      inputDeviceRoot_(inputDeviceRoot),
      keyCapture_(std::make_unique<ScanKeyboardCapture>(
          this, [this](int virtualKey, const QString& text) { takeScanKey(virtualKey, text); })),
      keyRule_(std::make_unique<ScanKeyRule>()),
      reimburserFile_(std::make_unique<ReimburserFile>(context.reimburserListPath())),
      store_(std::make_unique<StoreSession>(context))
{
    initDeskResources();
    buildWidgets();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, DeskLook::WindowColour);
    setPalette(palette);
    scanMemo_->hide();
    scannedNumberLabel_->clear();
    resetTimer_->stop();
    connectWidgets();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

DeskWindow::~DeskWindow()
{
    fileImport_->stop();
}

void DeskWindow::connectWidgets()
{
    connect(scanTab_, &ClickableLabel::clicked, this, &DeskWindow::showScanPanel);
    connect(manualTab_, &ClickableLabel::clicked, this, &DeskWindow::showManualPanel);
    connect(recordsLink_, &ClickableLabel::clicked, this, &DeskWindow::openRecords);
    connect(addReimburserLink_, &ClickableLabel::clicked, this, &DeskWindow::addReimburserFromScanPanel);
    connect(addManualReimburserLink_, &ClickableLabel::clicked, this, &DeskWindow::addReimburserFromManualPanel);
    connect(submitButton_, &ClickableLabel::clicked, this, &DeskWindow::submitManualEntry);
    connect(reimburserList_, &QComboBox::activated, this, &DeskWindow::selectReimburser);
    connect(manualReimburserList_, &QComboBox::activated, this, &DeskWindow::selectReimburser);
    connect(scanMemo_, &QPlainTextEdit::textChanged, this, &DeskWindow::takeScanText);
    connect(resetTimer_, &QTimer::timeout, this, &DeskWindow::countDownScanStatus);
    connectFileImport();
    invoiceCodeEdit_->installEventFilter(this);
    invoiceNumberEdit_->installEventFilter(this);
}

void DeskWindow::setStatusResetTick(int milliseconds)
{
    resetTimer_->setInterval(milliseconds);
}

bool DeskWindow::isCapturingKeys() const
{
    return keyCapture_->isActive();
}

void DeskWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || shown_)
        return;
    shown_ = true;
    showScanPanel();
}

// Entry modes -------------------------------------------------------------

void DeskWindow::showScanPanel()
{
    manualTab_->show();
    activeManualTab_->hide();
    scanTab_->hide();
    activeScanTab_->show();
    scanPanel_->show();
    manualPanel_->hide();
    checkScanner();
    startKeyCapture();
    scanMode_ = true;
    context_.log(QStringLiteral("扫描录入"));
    scanCountLabel_->setText(countRecords());
    showCurrentReimburserIn(reimburserList_);
}

void DeskWindow::showManualPanel()
{
    manualTab_->hide();
    activeManualTab_->show();
    scanTab_->show();
    activeScanTab_->hide();
    scanPanel_->hide();
    manualPanel_->show();
    invoiceDateEdit_->setDate(QDate::currentDate());
    stopKeyCapture();
    inputDevices_.clear();
    scanMode_ = false;
    context_.log(QStringLiteral("手动录入"));
    manualCountLabel_->setText(countRecords());
    showCurrentReimburserIn(manualReimburserList_);
}

void DeskWindow::openRecords()
{
    stopKeyCapture();
    try {
        RecordsWindow form(context_, this);
        Dialogs::current().execForm(&form);
    } catch (const StoreError& error) {
        ShowErrorBox(error.message());
    }
    if (scanMode_)
        startKeyCapture();
    const QString count = countRecords();
    scanCountLabel_->setText(count);
    manualCountLabel_->setText(count);
}

// Status reset ------------------------------------------------------------

void DeskWindow::countDownScanStatus()
{
    if (++resetTicks_ < StatusResetTicks)
        return;
    resetScanStatus();
}

void DeskWindow::resetScanStatus()
{
    resetTicks_ = 0;
    resetTimer_->stop();
    scannedNumberLabel_->clear();
    previousReimbursementLabel_->clear();
    showStatus(QStringLiteral("等待扫描"), DeskLook::DarkShadow);
}

void DeskWindow::showStatus(const QString& text, const QColor& colour)
{
    QPalette palette = scanStatusLabel_->palette();
    palette.setColor(QPalette::WindowText, colour);
    scanStatusLabel_->setPalette(palette);
    scanStatusLabel_->setText(text);
}

// Counters ----------------------------------------------------------------

QString DeskWindow::countRecords()
{
    try {
        return store_->count();
    } catch (const StoreError& error) {
        showBox([&] { Dialogs::current().message(this, error.message(), QStringLiteral("出现异常"), QMessageBox::Information); });
        context_.log(QStringLiteral("获取扫描总数异常：") + error.message());
        return QStringLiteral("0");
    }
}

void DeskWindow::showLookupError(const QString& message)
{
    showBox([&] { Dialogs::current().message(nullptr, message, QStringLiteral("出现异常"), QMessageBox::Information); });
}

void DeskWindow::showBox(const std::function<void()>& show)
{
    const bool nested = keyCapture_->isMessageBoxOpen();
    keyCapture_->setMessageBoxOpen(true);
    show();
    keyCapture_->setMessageBoxOpen(nested);
    if (!nested && IsScanComplete(scanBuffer_))
        QTimer::singleShot(0, this, &DeskWindow::takeScanText);
}
