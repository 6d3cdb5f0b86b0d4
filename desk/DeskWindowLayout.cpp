// The desk window's widgets: the top panel with the logo and the mode tabs,
// the entry panels, the bottom panel with its links.
#include "desk/DeskWindow.h"

#include "desk/DeskLook.h"
#include "desk/DeskTabBar.h"
#include "desk/DeskWidgets.h"
#include "desk/ManualPanel.h"
#include "desk/PlainButton.h"
#include "desk/ScanKeyboardCapture.h"
#include "desk/ScanPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

// The pictures live in this static library's resource; its initialiser is not linked in by itself.
static void initDeskResources()
{
    Q_INIT_RESOURCE(desk);
}

namespace {
constexpr int ClientWidth = 567;
constexpr int ClientHeight = 328;
constexpr int TopHeight = 63;
constexpr int BottomHeight = 41;
}  // namespace

void DeskWindow::buildWidgets()
{
    initDeskResources();
    setObjectName(QStringLiteral("DeskWindow"));
    setWindowTitle(tr("电子发票核销"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
        Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(ClientWidth, ClientHeight);
    setFont(DeskLook::font(11));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, DeskLook::WindowColour);
    setPalette(palette);

    panels_ = new QStackedWidget(this);
    panels_->setObjectName(QStringLiteral("entryPanels"));
    panels_->setAutoFillBackground(true);
    QPalette white = panels_->palette();
    white.setColor(QPalette::Window, Qt::white);
    panels_->setPalette(white);
    scanPanel_ = new ScanPanel(context_, *deskStore_, *reimbursers_, *keyCapture_, *recordCount_, panels_);
    manualPanel_ = new ManualPanel(*deskStore_, *reimbursers_, *recordCount_, panels_);
    panels_->addWidget(scanPanel_);
    panels_->addWidget(manualPanel_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopPanel());
    layout->addWidget(panels_, 1);
    layout->addWidget(buildBottomPanel());
}

QWidget* DeskWindow::buildTopPanel()
{
    QWidget* top = DeskWidgets::panel(this, "topPanel", DeskLook::WindowColour);
    top->setFixedHeight(TopHeight);
    auto* logo = new QLabel(top);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setPixmap(QPixmap(QStringLiteral(":/desk/logo.png")));
    logo->setFixedSize(240, TopHeight);
    modeTabs_ = new DeskTabBar(top);
    auto* layout = new QHBoxLayout(top);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(0);
    layout->addWidget(logo, 0, Qt::AlignTop);
    layout->addStretch(1);
    layout->addWidget(modeTabs_, 0, Qt::AlignBottom);
    return top;
}

QWidget* DeskWindow::buildBottomPanel()
{
    QWidget* bottom = DeskWidgets::panel(this, "bottomPanel", Qt::white);
    bottom->setFixedHeight(BottomHeight);
    recordsLink_ = DeskWidgets::link(
        bottom, "recordsLink", tr("报销记录"), DeskLook::MenuHighlight, Qt::AlignRight | Qt::AlignVCenter);
    recordsLink_->setFixedSize(80, 24);
    importFilesLink_ = DeskWidgets::link(bottom, "importFilesLink", tr("导入发票文件"), DeskLook::MenuHighlight);
    importFilesLink_->setFixedSize(100, 24);
    importFolderLink_ = DeskWidgets::link(bottom, "importFolderLink", tr("导入文件夹"), DeskLook::MenuHighlight);
    importFolderLink_->setFixedSize(90, 24);
    auto* layout = new QHBoxLayout(bottom);
    layout->setContentsMargins(16, 9, 16, 8);
    layout->setSpacing(8);
    layout->addWidget(importFilesLink_);
    layout->addWidget(importFolderLink_);
    layout->addStretch(1);
    layout->addWidget(recordsLink_);
    return bottom;
}

void DeskWindow::connectWidgets()
{
    connect(modeTabs_, &QTabBar::currentChanged, this, &DeskWindow::showMode);
    connect(recordsLink_, &PlainButton::clicked, this, &DeskWindow::openRecords);
    connect(scanPanel_, &ScanPanel::addReimburserRequested, this, [this] { addReimburserFrom(scanPanel_); });
    connect(manualPanel_, &ManualPanel::addReimburserRequested, this, [this] { addReimburserFrom(manualPanel_); });
    connect(keyCapture_, &ScanKeyboardCapture::payloadCompleted, scanPanel_, &ScanPanel::takePayload);
    connect(keyCapture_, &ScanKeyboardCapture::payloadTypedWhileWatching, this, &DeskWindow::takeWatchedScan);
    connect(keyCapture_, &ScanKeyboardCapture::payloadTypedIntoWindow, this, &DeskWindow::takeScanFromWindow);
    connect(keyCapture_, &ScanKeyboardCapture::watchedRunStarted, manualPanel_, &ManualPanel::saveEntries);
    connectFileImport();
}
