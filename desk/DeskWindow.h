#pragma once
#include "base/ProgramContext.h"
#include "desk/InputDevices.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class DeskStore;
class DeskTabBar;
class InvoiceFileImport;
class InvoiceFileList;
class ManualPanel;
class PlainButton;
class QDialog;
class QStackedWidget;
class RecordCount;
class Reimbursers;
class ScanKeyboardCapture;
class ScanPanel;
struct DeskFileRecording;
struct InvoiceFileReading;

// The desk's main window: the two entry panels under their tabs, the links
// to the records window and to invoice files. The constructor builds it;
// loadReimbursers() fills the reimburser choices before the window is shown,
// and the first show enters scan mode.
//
//   DeskWindow ── DeskTabBar ── QStackedWidget ─┬─ ScanPanel ──┐
//       │                                        └─ ManualPanel ┤── Reimbursers (bxr.txt)
//       ├─ ScanKeyboardCapture (ScanAssembler) → ScanPanel       ├── RecordCount
//       └─ DeskStore → its worker thread: StoreSession           └── DeskStore
class DeskWindow : public QWidget {
    Q_OBJECT
public:
    // `inputDeviceRoot`: where the scanner check looks for input devices.
    explicit DeskWindow(
        const ProgramContext& context, const QString& inputDeviceRoot = SysfsInputRoot, QWidget* parent = nullptr);
    ~DeskWindow() override;

    // Reads bxr.txt (created empty when missing) into the reimburser choices
    // and makes its last name current. Throws FileError when it cannot be read.
    void loadReimbursers();

    // Reads invoice files (a folder: its PDFs and pictures) off the GUI
    // thread and records each as a scan of its QR code, listing the outcomes.
    void importInvoiceFiles(const QStringList& paths);
    // Whether invoice files are being read.
    bool isImportingFiles() const;

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void showMode(int tab);
    void openRecords();
    void addReimburserFrom(QWidget* panel);
    void takeWatchedScan(const QString& payload);
    void takeScanFromWindow(const QString& payload, QWidget* window);
    void chooseInvoiceFiles();
    void chooseInvoiceFolder();
    void recordInvoiceFile(const QString& path, const InvoiceFileReading& reading);

private:
    // DeskWindowLayout.cpp
    void buildWidgets();
    QWidget* buildTopPanel();
    QWidget* buildBottomPanel();
    void connectWidgets();

    void startKeyCapture();
    void stopKeyCapture();
    // After a window of its own: scan mode takes the keyboard again, manual entry watches it.
    void resumeKeyCapture();
    bool isScanMode() const;
    // Shows a form of the desk modally; a scan typed meanwhile is refused with this text.
    int execForm(QDialog* form, const QString& scanRefusal);

    // DeskWindowFiles.cpp
    void connectFileImport();
    void placeFileList(const QMargins& frame);
    void showFileRecording(const QString& path, const DeskFileRecording& recording);

    ProgramContext context_;
    QString inputDeviceRoot_;
    Reimbursers* reimbursers_;
    DeskStore* deskStore_;
    ScanKeyboardCapture* keyCapture_;
    RecordCount* recordCount_;
    InvoiceFileImport* fileImport_;
    InvoiceFileList* fileList_;
    bool shown_ = false;
    QPointer<QDialog> openForm_;
    QString formScanRefusal_;

    DeskTabBar* modeTabs_;
    QStackedWidget* panels_;
    ScanPanel* scanPanel_;
    ManualPanel* manualPanel_;
    PlainButton* recordsLink_;
    PlainButton* importFilesLink_;
    PlainButton* importFolderLink_;
};
