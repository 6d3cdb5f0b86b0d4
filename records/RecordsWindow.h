#pragma once
#include "base/ProgramContext.h"

#include <QDialog>

#include <optional>

struct ReimbursementFilter;
class RecordsStore;
class RecordsModel;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QTableView;

// The records window: searches the stored reimbursements, corrects the
// reimburser of a row, deletes rows, and starts the export and the import.
// It reaches the table through its store's threads, one store session kept
// for its lifetime, so it keeps painting while the store is slow: the first
// rows of a search show as soon as they arrive, the total when the count
// returns, and a new search supersedes the one still on its way. The window
// throws StoreError when the database cannot be reached at its opening.
class RecordsWindow : public QDialog {
    Q_OBJECT
public:
    explicit RecordsWindow(const ProgramContext& context, QWidget* parent = nullptr);
    ~RecordsWindow() override;

    // Whether a search, a count, a correction or a deletion has not answered yet.
    bool isBusy() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void search();
    void resetFilters();
    void exportRecords();
    void importWorkbook();
    // A click in the grid: on a 报销人 cell, asks for the corrected name.
    void correctReimburser(const QModelIndex& index);
    // Ctrl+Delete on the current row.
    void deleteCurrentRow();
    // A search that could not be read: no rows, and the database's reason.
    void showReadFailure(const QString& message);

private:
    void buildFilters();
    void buildGrid();
    void connectFilters();
    void runSearch(const ReimbursementFilter& filter);
    void showTotal(qint64 count);
    void showCounting();

    ProgramContext context_;
    RecordsStore* store_;
    RecordsModel* model_ = nullptr;
    std::optional<qint64> total_;  // none while the count is on its way

    QGroupBox* filtersGroup = nullptr;
    QCheckBox* codeFilterCheck = nullptr;
    QCheckBox* numberFilterCheck = nullptr;
    QCheckBox* reimburserFilterCheck = nullptr;
    QCheckBox* reimbursedFilterCheck = nullptr;
    QCheckBox* invoicedFilterCheck = nullptr;
    QLineEdit* invoiceCodeEdit = nullptr;
    QLineEdit* invoiceNumberEdit = nullptr;
    QLineEdit* reimburserEdit = nullptr;
    QDateEdit* reimbursedFromEdit = nullptr;
    QDateEdit* reimbursedToEdit = nullptr;
    QDateEdit* invoicedFromEdit = nullptr;
    QDateEdit* invoicedToEdit = nullptr;
    QPushButton* searchButton = nullptr;
    QPushButton* resetButton = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* importButton = nullptr;
    QTableView* recordsGrid = nullptr;
    QLabel* totalLabel = nullptr;
    QLabel* loadingLabel = nullptr;
};
