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
        keyCapture_->watch(&form);
        recordsWindow_ = &form;
        Dialogs::current().execForm(&form);
        recordsWindow_ = nullptr;
    } catch (const StoreError& error) {
        recordsWindow_ = nullptr;
        ShowErrorBox(error.message());
    }
    resumeKeyCapture();
    recordCount_->refresh();
}

// A scanner typed into manual entry: the typing is taken back and the scan
// recorded in scan entry. Into the records window it is refused: its keys
// went into the window's own fields, and the rows it shows would not show
// the recording.
void DeskWindow::takeWatchedScan(const QString& payload)
{
    if (recordsWindow_) {
        Dialogs::current().message(recordsWindow_,
            tr("报销记录窗口打开时不能扫描，请关闭报销记录窗口后重新扫描这张发票。"), tr("提示"), QMessageBox::Warning);
        return;
    }
    manualPanel_->restoreEntries();
    modeTabs_->setCurrentIndex(DeskTabBar::ScanTab);
    scanPanel_->takePayload(payload);
}

void DeskWindow::addReimburserFrom(QWidget* panel)
{
    const bool fromScanPanel = panel == scanPanel_;
    if (fromScanPanel)
        stopKeyCapture();
    AddReimburserDialog dialog(this);
    if (Dialogs::current().execForm(&dialog) == QDialog::Accepted && !dialog.name().isEmpty()) {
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
    if (fromScanPanel)
        resumeKeyCapture();
}
