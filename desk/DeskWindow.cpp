// The desk window's entry modes, the records link and the reimbursers'
// dialog; its widgets are in DeskWindowLayout.cpp, invoice files in
// DeskWindowFiles.cpp.
#include "desk/DeskWindow.h"

#include "base/AppError.h"
#include "desk/AddReimburserDialog.h"
#include "desk/DeskStore.h"
#include "desk/DeskTabBar.h"
#include "desk/InvoiceFileImport.h"
#include "desk/ManualPanel.h"
#include "desk/RecordCount.h"
#include "desk/Reimbursers.h"
#include "desk/ScanKeyboardCapture.h"
#include "desk/ScanPanel.h"
#include "gui/Dialogs.h"
#include "gui/GuardedApplication.h"
#include "records/RecordsWindow.h"
#include "store/StoreError.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>

DeskWindow::DeskWindow(const ProgramContext& context, const QString& inputDeviceRoot, QWidget* parent)
    : QWidget(parent), context_(context), inputDeviceRoot_(inputDeviceRoot),
      reimbursers_(new Reimbursers(context.reimburserListPath(), this)), deskStore_(new DeskStore(context, this)),
      keyCapture_(new ScanKeyboardCapture(this)),
      recordCount_(new RecordCount(context, *deskStore_, *keyCapture_, this))
{
    reimbursers_->setObjectName(QStringLiteral("reimbursers"));
    deskStore_->setObjectName(QStringLiteral("deskStore"));
    buildWidgets();
    connectWidgets();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

DeskWindow::~DeskWindow()
{
    fileImport_->stop();
    keyCapture_->stop();
}

void DeskWindow::loadReimbursers()
{
    reimbursers_->load();
    scanPanel_->selectCurrentReimburser();
    manualPanel_->selectCurrentReimburser();
}

void DeskWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || shown_)
        return;
    shown_ = true;
    showMode(DeskTabBar::ScanTab);
}

bool DeskWindow::isScanMode() const
{
    return modeTabs_->currentIndex() == DeskTabBar::ScanTab;
}

void DeskWindow::showMode(int tab)
{
    modeTabs_->setCurrentIndex(tab);
    panels_->setCurrentIndex(tab);
    if (tab == DeskTabBar::ScanTab) {
        scanPanel_->enter(inputDeviceRoot_);
        startKeyCapture();
        context_.log(QStringLiteral("扫描录入"));
    } else {
        manualPanel_->enter();
        stopKeyCapture();
        keyCapture_->watch(this);
        context_.log(QStringLiteral("手动录入"));
    }
    recordCount_->refresh();
}

void DeskWindow::startKeyCapture()
{
    keyCapture_->start();
    context_.log(QStringLiteral("===================扫描枪监听开始==================="));
}

void DeskWindow::stopKeyCapture()
{
    keyCapture_->stop();
    context_.log(QStringLiteral("===================扫描枪监听结束==================="));
}

void DeskWindow::resumeKeyCapture()
{
    if (isScanMode())
        startKeyCapture();
    else
        keyCapture_->watch(this);
}

void DeskWindow::openRecords()
{
    stopKeyCapture();
    try {
        RecordsWindow form(context_, this);
        execForm(&form, tr("报销记录窗口打开时不能扫描，请关闭报销记录窗口后重新扫描这张发票。"));
    } catch (const StoreError& error) {
        ShowErrorBox(error.message());
    }
    resumeKeyCapture();
    recordCount_->refresh();
}

// While a form of the desk is open, a scan typed into it is refused.
int DeskWindow::execForm(QDialog* form, const QString& scanRefusal)
{
    keyCapture_->watch(nullptr);
    openForm_ = form;
    formScanRefusal_ = scanRefusal;
    const int result = Dialogs::current().execForm(form);
    openForm_ = nullptr;
    return result;
}

// A scanner typed into manual entry: the typing is taken back and the scan
// recorded in scan entry.
void DeskWindow::takeWatchedScan(const QString& payload)
{
    manualPanel_->restoreEntries();
    modeTabs_->setCurrentIndex(DeskTabBar::ScanTab);
    scanPanel_->takePayload(payload);
}

// A scanner typed into another window, which got none of the keys. A
// drop-down (the calendar of a date picker) closes. Over a message box of the
// desk the scan is recorded in scan entry; while a form is open it is refused
// over the window typed into: the scan would be recorded for a reimburser the
// form may be about to change, and the records window would not show it.
void DeskWindow::takeScanFromWindow(const QString& payload, QWidget* window)
{
    if (window->windowType() == Qt::Popup) {
        QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : this;
        window->close();
        window = owner;
    }
    if (!openForm_) {
        modeTabs_->setCurrentIndex(DeskTabBar::ScanTab);
        scanPanel_->takePayload(payload);
        return;
    }
    context_.log(QStringLiteral("扫描未记录：") + payload + QStringLiteral("，") + formScanRefusal_);
    Dialogs::current().message(window, formScanRefusal_, tr("提示"), QMessageBox::Warning);
}

void DeskWindow::addReimburserFrom(QWidget* panel)
{
    const bool fromScanPanel = panel == scanPanel_;
    if (fromScanPanel)
        stopKeyCapture();
    AddReimburserDialog dialog(this);
    const int result = execForm(&dialog, tr("添加报销人窗口打开时不能扫描，请关闭添加报销人窗口后重新扫描这张发票。"));
    if (result == QDialog::Accepted && !dialog.name().isEmpty()) {
        try {
            reimbursers_->add(dialog.name());
        } catch (const FileError& error) {
            Dialogs::current().message(this, error.message(), tr("出现异常"), QMessageBox::Warning);
        }
        if (fromScanPanel)
            scanPanel_->selectCurrentReimburser();
        else
            manualPanel_->selectCurrentReimburser();
    }
    resumeKeyCapture();
}
