#pragma once
#include "base/ProgramContext.h"
#include "desk/ReimburserFile.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class ClickableLabel;
class DatabaseConnection;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;
class RawKeyHook;
class ScanKeyRule;

// The desk's main window: scan entry and manual entry of invoices, the
// reimburser lists, the counters and the link to the records window.
class TMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(const ProgramContext& context, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Mode switching and the link (the dark tab images and "报销记录").
    void Image_smClick();
    void Image_sxClick();
    void Label_resultClick();
    void Timer1Timer();

    // Scan capture and recording.
    void HookRawInput();
    void UnhookRawInput();
    bool isHooked() const;
    void HandleRawInput(int virtualKey, const QString& text);
    void ForwardKey(int virtualKey, const QString& text);
    void DataEditChange();
    void ClearScan();

    // Manual entry.
    void Image_jcClick();

    // Reimbursers.
    void ComboBox1Change();
    void ComboBox2Change();
    void SelectCurrentBxr(bool manualPanel);
    void Label6Click();
    void Label7Click();

    QString ScanBuffer;
    QString CurrentBxr;
    bool ResetArmed = false;
    int ResetTicks = 0;
    bool ScanModeOn = false;
    QStringList DeviceList;
    QString BxrFilePath;

    QWidget* Panel_top;
    QWidget* Panel_center1;
    QWidget* Panel_center2;
    QWidget* Panel_bottom;
    QLabel* Image_logo;
    ClickableLabel* Image_sm;
    ClickableLabel* Image_sm1;
    ClickableLabel* Image_sx;
    ClickableLabel* Image_sx1;

    QLabel* Label1;
    QLabel* Label_num;
    QLabel* Label2;
    QLabel* Label_msg;
    QLabel* Label_fphm_sm;
    QLabel* Label_smq;
    QLabel* Label5;
    QComboBox* ComboBox1;
    ClickableLabel* Label6;
    QPlainTextEdit* DataEdit;

    QLabel* Label4;
    QLabel* Label_num1;
    QLabel* Label3;
    QLabel* Label_fpdm;
    QLineEdit* Edit_fpdm;
    QLabel* Label_fphm;
    QLineEdit* Edit_fphm;
    QLabel* Label_bxr;
    QComboBox* ComboBox2;
    ClickableLabel* Label7;
    QLabel* Label_bxrq;
    QDateEdit* Date_kprq;
    ClickableLabel* Image_jc;
    QLabel* Label_msg1;

    ClickableLabel* Label_result;
    QTimer* Timer1;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildTopPanel();
    void buildScanPanel();
    void buildManualPanel();
    void buildBottomPanel();
    void connectControls();

    void FormShow();
    void ScannerCheck();
    void LoadReimbursers();
    void AddReimburser(QComboBox* ownList, QComboBox* otherList);
    void showStatus(const QString& text, const QColor& colour);
    // The counter's text: on failure "0" after the database's message and a log line.
    QString countRecords();
    void showLookupError(const QString& message);

    ProgramContext context_;
    std::unique_ptr<RawKeyHook> hook_;
    std::unique_ptr<ScanKeyRule> keyRule_;
    std::unique_ptr<ReimburserFile> bxrFile_;
    // Open while the window lives and never used. Each operation still opens
    // its own connection; with this one open, none of them is the database's
    // last, whose close merges the WAL into the database with two disk syncs.
    std::unique_ptr<DatabaseConnection> walKeeper_;
    bool shown_ = false;
};
