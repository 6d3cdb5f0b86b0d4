#pragma once
#include "base/ProgramContext.h"
#include "import/ImportFeedback.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class WorkerThread;

// The import window: saves a copy of the import template, lets the operator
// choose a workbook and imports it on a worker thread, counting the rows as
// they are handled. Closes itself after an import that ran to its summary;
// cannot be closed while an import runs.
class ImportDialog : public QDialog {
    Q_OBJECT
public:
    explicit ImportDialog(const ProgramContext& context, QWidget* parent = nullptr);
    ~ImportDialog() override;

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // 下载模板: copies 模板.xls of the program folder into the folder chosen.
    void saveTemplate();
    // 浏览: puts the chosen workbook's path into the path field.
    void chooseWorkbook();
    // 导入: checks the path and starts the worker; does nothing while an import runs.
    void startImport();
    void showProcessed(int processed);
    void showMessage(const ImportMessage& message);
    void importFinished(bool completed);

private:
    void buildControls();
    void setImporting(bool importing);

    ProgramContext context_;
    WorkerThread* importThread_ = nullptr;  // while an import runs
    bool importing_ = false;

    QLabel* promptLabel = nullptr;
    QLabel* templateLink = nullptr;
    QLineEdit* workbookPathEdit = nullptr;
    QPushButton* browseButton = nullptr;
    QPushButton* startImportButton = nullptr;
    QLabel* importingLabel = nullptr;
    QLabel* countPrefixLabel = nullptr;
    QLabel* importCountLabel = nullptr;
    QLabel* countSuffixLabel = nullptr;
};
