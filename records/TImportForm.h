#pragma once
#include "base/ProgramContext.h"
#include "records/ImportFeedback.h"

#include <QDialog>
#include <QElapsedTimer>

#include <functional>
#include <memory>

class ImportThread;
class QLabel;
class QLineEdit;
class QPushButton;

// The import window: saves a copy of the import template, lets the operator
// choose a workbook and imports it on a worker thread, counting the rows as
// they are handled. Closes itself after an import that ran to its summary.
class TImportForm : public QDialog, private ImportFeedback {
    Q_OBJECT
public:
    // The private window message with which the worker closes the window.
    static constexpr int ImportDoneMessage = 3030;

    explicit TImportForm(const ProgramContext& context, QWidget* parent = nullptr);
    ~TImportForm() override;

    // 下载模板: copies 模板.xls of the program folder into the folder chosen.
    void Label1Click();
    // 浏览: puts the chosen workbook's path into Edit1.
    void Button1Click();
    // 导入: starts an ImportThread; does nothing while an import runs.
    void Button2Click();
    // Runs on the worker: checks the path in Edit1 and imports the workbook.
    // True when the import ran to its summary.
    bool ImportSelectedFile();
    // A window message; ImportDoneMessage closes the window as its close box would.
    void handleMessage(int message);

    bool isImporting() const;

public slots:
    // Refused while an import runs.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void importFinished();
    // Runs f on the window thread and waits for it.
    void onWindowThread(const std::function<void()>& f);

    void showProcessed(int processed, int total) override;
    void showMessage(const QString& text, const QString& caption, QMessageBox::Icon icon,
                     bool withoutOwner) override;

    ProgramContext context_;
    std::unique_ptr<ImportThread> worker_;
    bool closingAfterImport_ = false;
    QElapsedTimer countShown_;  // worker side: when Label_count last changed

    QLabel* Label2 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QLabel* loadLabel = nullptr;
    QLabel* Label_1 = nullptr;
    QLabel* Label_count = nullptr;
    QLabel* Label_2 = nullptr;
};

// Shows the import window modally over owner (through the Dialogs seam) and
// destroys it when it has closed.
void ShowImportWindow(QWidget* owner, const ProgramContext& context);
