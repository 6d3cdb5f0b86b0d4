#pragma once
#include "base/ProgramContext.h"

#include <QDialog>

#include <functional>
#include <memory>

class DatabaseConnection;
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
// It keeps one database connection open for its lifetime; opening it throws
// StoreError when the database cannot be reached.
class TListForm : public QDialog {
    Q_OBJECT
public:
    explicit TListForm(const ProgramContext& context, QWidget* parent = nullptr);
    ~TListForm() override;

    // Replaces how the import window is shown over `owner` (tests); unset,
    // the 导入 button shows TImportForm.
    static inline std::function<void(QWidget* owner)> OpenImportWindow;

    void searchButtonClick();
    void resetButtonClick();
    void exportButtonClick();
    void importButtonClick();
    // A click in the grid; `column` is the model's (logical) column.
    void DBGridEh1CellClick(int column);
    // Ctrl+Delete on the current row.
    void deleteCurrentRow();

    QTableView* grid() const { return DBGridEh1; }
    RecordsModel* model() const { return model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void connectFilters();
    void showTotal(qint64 count);

    ProgramContext context_;
    std::unique_ptr<DatabaseConnection> connection_;
    RecordsModel* model_ = nullptr;

    QGroupBox* groupBox = nullptr;
    QCheckBox* CheckBox_fpdm = nullptr;
    QCheckBox* CheckBox_fphm = nullptr;
    QCheckBox* CheckBox_bxr = nullptr;
    QCheckBox* CheckBox_bxsj = nullptr;
    QCheckBox* CheckBox_kprq = nullptr;
    QLineEdit* Edit_fpdm = nullptr;
    QLineEdit* Edit_fphm = nullptr;
    QLineEdit* Edit_bxr = nullptr;
    QDateEdit* Date_bxsj_start = nullptr;
    QDateEdit* Date_bxsj_end = nullptr;
    QDateEdit* Date_kprq_start = nullptr;
    QDateEdit* Date_kprq_end = nullptr;
    QPushButton* searchButton = nullptr;
    QPushButton* resetButton = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* importButton = nullptr;
    QTableView* DBGridEh1 = nullptr;
    QLabel* Label1 = nullptr;
};
