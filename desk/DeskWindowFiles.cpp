// The desk window's invoice files: chosen through the links or dropped on the
// window, read off the GUI thread and recorded through the desk's store as
// scans of their codes.
#include "desk/DeskWindow.h"

#include "base/LastFolders.h"
#include "desk/DeskStore.h"
#include "desk/InvoiceFileImport.h"
#include "desk/InvoiceFileList.h"
#include "desk/PlainButton.h"
#include "desk/RecordCount.h"
#include "desk/Reimbursers.h"
#include "desk/WindowPlacement.h"
#include "gui/Dialogs.h"
#include "gui/GuardedApplication.h"
#include "invoicefiles/InvoiceFileReader.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QScreen>

namespace {

const QString InvoiceFileFilter = QStringLiteral(
    "发票文件 (*.pdf *.ofd *.xml *.png *.jpg *.jpeg *.bmp *.webp *.tif *.tiff *.heic *.heif);;所有文件 (*)");

// A window's title bar and borders, as the window manager drew them.
QMargins frameMargins(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
        frame.bottom() - client.bottom()};
}

}  // namespace

void DeskWindow::connectFileImport()
{
    fileImport_ = new InvoiceFileImport(this);
    fileImport_->setObjectName(QStringLiteral("fileImport"));
    fileList_ = new InvoiceFileList(this);
    setAcceptDrops(true);
    connect(importFilesLink_, &PlainButton::clicked, this, &DeskWindow::chooseInvoiceFiles);
    connect(importFolderLink_, &PlainButton::clicked, this, &DeskWindow::chooseInvoiceFolder);
    connect(fileImport_, &InvoiceFileImport::fileRead, this, &DeskWindow::recordInvoiceFile);
    // Placed again by its own frame, which may differ from the desk's (a resize grip, say).
    connect(
        fileList_, &InvoiceFileList::framed, this, [this] { placeFileList(frameMargins(*fileList_)); },
        Qt::QueuedConnection);
}

void DeskWindow::chooseInvoiceFiles()
{
    stopKeyCapture();
    const IniFile remembered = context_.personalSettings();
    const QStringList files = Dialogs::current().openFileNames(
        this, tr("导入发票文件"), LastFolders::folder(remembered, LastFolders::InvoiceFiles), InvoiceFileFilter);
    if (!files.isEmpty())
        LastFolders::rememberFile(remembered, LastFolders::InvoiceFiles, files.first());
    resumeKeyCapture();
    importInvoiceFiles(files);
}

void DeskWindow::chooseInvoiceFolder()
{
    stopKeyCapture();
    const IniFile remembered = context_.personalSettings();
    const QString folder = Dialogs::current().existingFolder(
        this, tr("导入发票文件"), LastFolders::folder(remembered, LastFolders::InvoiceFolder));
    LastFolders::rememberFolder(remembered, LastFolders::InvoiceFolder, folder);
    resumeKeyCapture();
    if (!folder.isEmpty())
        importInvoiceFiles({folder});
}

void DeskWindow::importInvoiceFiles(const QStringList& paths)
{
    const InvoiceFilesChosen files = InvoiceFilesIn(paths);
    if (files.toRead.isEmpty() && files.skipped.isEmpty())
        return;
    if (!fileList_->isVisible()) {
        placeFileList(frameMargins(*this));
        fileList_->show();
    }
    fileList_->expect(int(files.toRead.size() + files.skipped.size()));
    for (const QString& path : files.skipped)
        recordInvoiceFile(path, InvoiceFileReading::of(InvoiceFileReading::Kind::NotInvoiceFile));
    fileImport_->add(files.toRead);
}

// Beside the desk, in frame geometry inside the screen's available area
// (see PlaceBeside). The list's frame is not known before the window
// manager has framed it: it is taken to be the desk's until then.
void DeskWindow::placeFileList(const QMargins& frame)
{
    const QSize smallest(300, 120);  // a few lines of outcomes
    const QRect placed = PlaceBeside(
        frameGeometry(), fileList_->size().grownBy(frame), smallest.grownBy(frame), screen()->availableGeometry());
    fileList_->resize(placed.size().shrunkBy(frame));
    fileList_->move(placed.topLeft());
}

bool DeskWindow::isImportingFiles() const
{
    return fileImport_->isRunning();
}

void DeskWindow::recordInvoiceFile(const QString& path, const InvoiceFileReading& reading)
{
    deskStore_->recordFile(path, reading, reimbursers_->current(),
        [this, path](const DeskFileRecording& recording) { showFileRecording(path, recording); });
}

void DeskWindow::showFileRecording(const QString& path, const DeskFileRecording& recording)
{
    if (!recording.result) {
        context_.log(QStringLiteral("发票文件：") + path + QStringLiteral("，") + recording.refusal);
        fileList_->addResult(path, recording.refusal, false);
        return;
    }
    fileList_->addResult(path, InvoiceFileOutcomeText(*recording.result), recording.result->isRecorded());
    recordCount_->show(recording.counted);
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
    // The file being read is still recorded when its reading ends soon (a big
    // page is abandoned rather than waited for); the rest are not read.
    fileImport_->stop();
    fileList_->close();
    QWidget::closeEvent(event);
}
