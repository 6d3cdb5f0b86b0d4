#pragma once
#include "base/ProgramContext.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

class DeskStore;
class PlainButton;
class QComboBox;
class QLabel;
class QTimer;
class RecordCount;
class Reimbursers;
class ScanKeyboardCapture;
struct DeskRecording;
struct InvoiceFields;

// Scan entry: records each payload the scanner types, one after another in
// the order typed, and shows one outcome at a time, the newest. "报销成功!"
// and a payload that is no invoice's return to "等待扫描" four ticks after
// the last scan; "已报销!" with when and for whom stays until the next scan,
// and so does "未记录!" when no reimburser is chosen.
class ScanPanel : public QWidget {
    Q_OBJECT
public:
    ScanPanel(const ProgramContext& context, DeskStore& store, Reimbursers& reimbursers, ScanKeyboardCapture& capture,
        RecordCount& count, QWidget* parent = nullptr);

    // Scan entry is shown: the scanner check, and the current reimburser selected.
    void enter(const QString& inputDeviceRoot);
    void takePayload(const QString& payload);

    // Selects the current reimburser in this panel's choice, when it is listed.
    void selectCurrentReimburser();

signals:
    void addReimburserRequested();

private:
    void buildWidgets();
    QWidget* buildReimburserRow();
    void checkScanner(const QString& inputDeviceRoot);
    void takeNextPayload();
    void show(const DeskRecording& recording);
    void refuseWithoutReimburser(const InvoiceFields& invoice);
    void showNotAnInvoice();
    void showStatus(const QString& text, const QColor& colour);
    void showWaiting(bool waiting);
    void armStatusReset();
    void countDownStatus();
    void resetStatus();

    ProgramContext context_;
    DeskStore& store_;
    Reimbursers& reimbursers_;
    ScanKeyboardCapture& capture_;
    RecordCount& count_;
    QStringList payloads_;  // typed while an earlier one is being recorded
    bool recording_ = false;
    int resetTicks_ = 0;
    QString statusBeforeWaiting_;
    QColor colourBeforeWaiting_;

    QLabel* countLabel_;
    QLabel* statusLabel_;
    QLabel* scannedNumberLabel_;
    QLabel* previousReimbursementLabel_;
    QLabel* scannerHintLabel_;
    QComboBox* reimburserList_;
    PlainButton* addReimburserLink_;
    QTimer* resetTimer_;
};
