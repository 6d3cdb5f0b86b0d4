#pragma once
#include "base/ProgramContext.h"
#include "desk/InputDevices.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class ClickableLabel;
class InvoiceFileImport;
class InvoiceFileList;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;
class ReimburserFile;
class ScanKeyRule;
class ScanKeyboardCapture;
class StoreSession;
struct InvoiceFields;
struct InvoiceFileReading;
struct RecordResult;

// The desk's main window: scan entry and manual entry of invoices, the
// reimburser lists, the counters and the link to the records window. The
// constructor builds the widgets; loadReimbursers() fills the lists before
// the window is shown, and the first show enters scan mode.
class DeskWindow : public QWidget {
    Q_OBJECT
public:
    // `inputDeviceRoot`: where the scanner check looks for input devices.
    explicit DeskWindow(const ProgramContext& context, const QString& inputDeviceRoot = SysfsInputRoot,
                        QWidget* parent = nullptr);
    ~DeskWindow() override;

    // Reads bxr.txt (created empty when missing) into both reimburser lists
    // and makes its last name current. Throws FileError when it cannot be read.
    void loadReimbursers();

    bool isScanMode() const { return scanMode_; }
    bool isCapturingKeys() const;
    QString currentReimburser() const { return currentReimburser_; }
    // The keys taken since the last complete scan, by the scan key rule.
    QString scanBuffer() const { return scanBuffer_; }
    // The input devices the last scanner check found (empty in manual mode).
    QStringList inputDevices() const { return inputDevices_; }

    // The status reset's tick: 1000 ms; a scan result stays for four ticks.
    void setStatusResetTick(int milliseconds);

    // Reads invoice files (a folder: its PDFs and pictures) off the GUI
    // thread and records each as a scan of its QR code, listing the outcomes.
    void importInvoiceFiles(const QStringList& paths);
    // Whether invoice files are being read.
    bool isImportingFiles() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void showScanPanel();
    void showManualPanel();
    void openRecords();
    void countDownScanStatus();
    void takeScanText();
    void addReimburserFromScanPanel();
    void addReimburserFromManualPanel();
    void selectReimburser();
    void submitManualEntry();
    void chooseInvoiceFiles();
    void chooseInvoiceFolder();
    void recordInvoiceFile(const QString& path, const InvoiceFileReading& reading);

private:
    // DeskWindowLayout.cpp
    void buildWidgets();
    void buildTopPanel();
    void buildScanPanel();
    void buildManualPanel();
    void buildBottomPanel();
    void connectWidgets();

    // DeskWindowScan.cpp
    void checkScanner();
    void startKeyCapture();
    void stopKeyCapture();
    void takeScanKey(int virtualKey, const QString& text);
    void typeIntoMemo(int virtualKey, const QString& text);
    void recordScan(const InvoiceFields& invoice);
    void resetScanStatus();
    void clearScan();
    void showStatus(const QString& text, const QColor& colour);

    // DeskWindowManual.cpp
    void addReimburser(QComboBox* ownList, QComboBox* otherList);
    void showCurrentReimburserIn(QComboBox* list);

    // DeskWindowFiles.cpp
    void connectFileImport();
    void placeFileList();
    void showCount();

    // The counter's text: on failure "0" after the database's message and a log line.
    QString countRecords();
    void showLookupError(const QString& message);
    // Shows a message box of the desk. While it is open the scanner's keys
    // still go to the scan; a scan completed meanwhile is recorded once the
    // box has closed.
    void showBox(const std::function<void()>& show);

    ProgramContext context_;
    QString inputDeviceRoot_;
    std::unique_ptr<ScanKeyboardCapture> keyCapture_;
    std::unique_ptr<ScanKeyRule> keyRule_;
    std::unique_ptr<ReimburserFile> reimburserFile_;
    // The company store for every recording, look-up and count of the desk.
    std::unique_ptr<StoreSession> store_;
    InvoiceFileImport* fileImport_;
    InvoiceFileList* fileList_;

    QString scanBuffer_;
    QString currentReimburser_;
    QStringList inputDevices_;
    int resetTicks_ = 0;
    bool scanMode_ = false;
    bool shown_ = false;

    QWidget* topPanel_;
    QLabel* logo_;
    ClickableLabel* scanTab_;
    ClickableLabel* activeScanTab_;
    ClickableLabel* manualTab_;
    ClickableLabel* activeManualTab_;

    QWidget* scanPanel_;
    QLabel* scanCountLabel_;
    QLabel* scanStatusLabel_;
    QLabel* scannedNumberLabel_;
    QLabel* previousReimbursementLabel_;
    QLabel* scannerHintLabel_;
    QLabel* reimburserLabel_;
    QComboBox* reimburserList_;
    ClickableLabel* addReimburserLink_;
    QPlainTextEdit* scanMemo_;

    QWidget* manualPanel_;
    QLabel* manualCountLabel_;
    QLabel* invoiceCodeLabel_;
    QLineEdit* invoiceCodeEdit_;
    QLabel* invoiceNumberLabel_;
    QLineEdit* invoiceNumberEdit_;
    QLabel* manualReimburserLabel_;
    QComboBox* manualReimburserList_;
    ClickableLabel* addManualReimburserLink_;
    QLabel* invoiceDateLabel_;
    QDateEdit* invoiceDateEdit_;
    ClickableLabel* submitButton_;
    QLabel* manualResultLabel_;
    QLabel* manualPreviousReimbursementLabel_;

    QWidget* bottomPanel_;
    ClickableLabel* recordsLink_;
    ClickableLabel* importFilesLink_;
    ClickableLabel* importFolderLink_;
    QTimer* resetTimer_;
};
