// The desk window's invoice files: chosen through the links or dropped on the
// window, read off the GUI thread and recorded here as scans of their codes.
#include "desk/DeskWindow.h"

#include "base/LastFolders.h"
#include "desk/ClickableLabel.h"
#include "desk/InvoiceFileImport.h"
#include "desk/InvoiceFileList.h"
#include "gui/Dialogs.h"
#include "gui/GuardedApplication.h"
#include "store/StoreError.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QScreen>

#include <algorithm>

namespace {
const QString InvoiceFileFilter = QStringLiteral("发票文件 (*.pdf *.png *.jpg *.jpeg);;所有文件 (*)");
}

void DeskWindow::connectFileImport()
{
    fileImport_ = new InvoiceFileImport(this);
    fileImport_->setObjectName(QStringLiteral("fileImport"));
    fileList_ = new InvoiceFileList(this);
    setAcceptDrops(true);
    connect(importFilesLink_, &ClickableLabel::clicked, this, &DeskWindow::chooseInvoiceFiles);
    connect(importFolderLink_, &ClickableLabel::clicked, this, &DeskWindow::chooseInvoiceFolder);
    connect(fileImport_, &InvoiceFileImport::fileRead, this, &DeskWindow::recordInvoiceFile);
}

void DeskWindow::chooseInvoiceFiles()
{
    stopKeyCapture();
    const IniFile config = context_.config();
    const QStringList files = Dialogs::current().openFileNames(
        this, QStringLiteral("导入发票文件"), LastFolders::folder(config, LastFolders::InvoiceFiles), InvoiceFileFilter);
    if (!files.isEmpty())
        LastFolders::rememberFile(config, LastFolders::InvoiceFiles, files.first());
    if (scanMode_)
        startKeyCapture();
    importInvoiceFiles(files);
}

void DeskWindow::chooseInvoiceFolder()
{
    stopKeyCapture();
    const IniFile config = context_.config();
    const QString folder = Dialogs::current().existingFolder(this, QStringLiteral("导入发票文件"),
                                                             LastFolders::folder(config, LastFolders::InvoiceFolder));
    LastFolders::rememberFolder(config, LastFolders::InvoiceFolder, folder);
    if (scanMode_)
        startKeyCapture();
    if (!folder.isEmpty())
        importInvoiceFiles({folder});
}

void DeskWindow::importInvoiceFiles(const QStringList& paths)
{
    const QStringList files = InvoiceFilesIn(paths);
    if (files.isEmpty())
        return;
    if (!fileList_->isVisible()) {
        placeFileList();
        fileList_->show();
    }
    fileList_->expect(int(files.size()));
    fileImport_->add(files);
}

// Beside the desk, below or to the right of it, where the screen has room;
// pushed onto the screen where it has none.
void DeskWindow::placeFileList()
{
    const QRect desk = frameGeometry();
    const QRect screenArea = screen()->availableGeometry();
    QRect list(desk.bottomLeft() + QPoint(0, 8), fileList_->frameGeometry().size());
    if (!screenArea.contains(list))
        list.moveTopLeft(desk.topRight() + QPoint(8, 0));
    if (!screenArea.contains(list)) {
        list.moveTopLeft(desk.bottomLeft() + QPoint(0, 8));
        list.moveBottom(std::min(list.bottom(), screenArea.bottom()));
        list.moveRight(std::min(list.right(), screenArea.right()));
    }
    fileList_->move(list.topLeft());
}

bool DeskWindow::isImportingFiles() const
{
    return fileImport_->isRunning();
}

void DeskWindow::recordInvoiceFile(const QString& path, const InvoiceFileReading& reading)
{
    InvoiceFileResult result;
    try {
        result = RecordInvoiceFile(context_, *store_, path, reading, currentReimburser_);
    } catch (const StoreError& error) {
        fileList_->addResult(path, error.message(), false);
        return;
    }
    fileList_->addResult(path, InvoiceFileOutcomeText(result), result.isRecorded());
    if (result.isRecorded())
        showCount();
}

void DeskWindow::showCount()
{
    const QString count = countRecords();
    scanCountLabel_->setText(count);
    manualCountLabel_->setText(count);
}

void DeskWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void DeskWindow::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    event->acceptProposedAction();
    importInvoiceFiles(paths);
}

void DeskWindow::closeEvent(QCloseEvent* event)
{
    // The file being read is still recorded; the rest are not read.
    fileImport_->stop();
    fileList_->close();
    QWidget::closeEvent(event);
}
