#pragma once
#include "base/ProgramContext.h"

#include <QDate>
#include <QString>
#include <QWidget>

class DatePicker;
class DeskStore;
class PlainButton;
class QComboBox;
class QLabel;
class QLineEdit;
class RecordCount;
class Reimbursers;
struct DeskRecording;

// Manual entry: an invoice's code, number and date typed in and recorded
// with the chosen reimburser when 立即检测 is pressed.
class ManualPanel : public QWidget {
    Q_OBJECT
public:
    ManualPanel(DeskStore& store, Reimbursers& reimbursers, RecordCount& count, QWidget* parent = nullptr);

    // Manual entry is shown: the date is today's, the current reimburser selected.
    void enter();

    // What is entered, kept before a run of typing that may turn out to be a
    // scanner's, and put back when it does.
    void saveEntries();
    void restoreEntries();

    // Selects the current reimburser in this panel's choice, when it is listed.
    void selectCurrentReimburser();

signals:
    void addReimburserRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidgets();
    QWidget* formRow(const char* labelName, const QString& text, const QColor& colour, int pixelSize, QWidget* field,
        QWidget* after = nullptr);
    void submit();
    void show(const DeskRecording& recording);
    void showWaiting(bool waiting);

    DeskStore& store_;
    Reimbursers& reimbursers_;
    RecordCount& count_;
    bool submitting_ = false;
    QString resultBeforeWaiting_;
    struct Entries {
        QString code;
        QString number;
        QDate date;
        int reimburser = -1;
        QString currentReimburser;
    } saved_;

    QLabel* countLabel_;
    QLineEdit* invoiceCodeEdit_;
    QLineEdit* invoiceNumberEdit_;
    QComboBox* reimburserList_;
    PlainButton* addReimburserLink_;
    DatePicker* invoiceDateEdit_;
    PlainButton* submitButton_;
    QLabel* resultLabel_;
    QLabel* previousReimbursementLabel_;
};
