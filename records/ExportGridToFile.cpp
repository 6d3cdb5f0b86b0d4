/*
 * Asks for a target and a format, then writes the rows of the grid's search to it on a worker
 * thread while a modal dialog shows progress. All the worker needs is gathered beforehand into an
 * ExportJob, so it reads nothing from the grid or its model. The two threads share an
 * ExportProgress: the worker counts rows there and the dialog sets the cancel flag there. The
 * outcome comes back as an ExportEnding through a queued call, which also ends the nested event
 * loop the caller waits in.
 */
#include "records/ExportGridToFile.h"

#include "base/LastFolders.h"
#include "base/ProgramContext.h"
#include "base/WorkerThread.h"
#include "export/ExportError.h"
#include "export/SearchExportRows.h"
#include "gui/Dialogs.h"
#include "gui/GuardedApplication.h"
#include "records/RecordsModel.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <QThread>

#include <atomic>
#include <limits>
#include <memory>

namespace {

// The model's columns as the grid shows them: visible ones, in their current order.
QList<int> visibleColumns(const QTableView* grid)
{
    const QHeaderView* header = grid->horizontalHeader();
    QList<int> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        // Going by visual position keeps the order on screen: when positions 0, 1, 2 hold columns
        // 2, 0, 1 and column 0 is hidden, the result is 2, 1.
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns << logical;
    }
    return columns;
}

// What the export writes, read on its own thread.
struct ExportJob {
    ExportType type;
    QString path;
    QStringList titles;
    ProgramContext context;
    ReimbursementFilter filter;
    QList<int> columns;
};

// How the export ended: written, cancelled, or the failure to show.
struct ExportEnding {
    // At most one of the three is set; when none is, the file was written.
    bool cancelled = false;
    std::optional<QString> storeFailure;
    std::optional<QString> fileFailure;
};

// Thrown by the rows once the operator cancelled: the writer then leaves no file.
struct ExportCancelled { };

// Atomic members let both threads use this without a lock: the worker adds to rows and reads
// cancelled, the window thread does the reverse.
struct ExportProgress {
    std::atomic<qint64> rows {0};
    std::atomic<bool> cancelled {false};
};

// Runs on the worker thread and turns the expected exceptions into a value, since an exception
// cannot travel to the window thread by itself.
ExportEnding writeExport(const ExportJob& job, ExportProgress& progress)
{
    try {
        const ExportRowSource rows = SearchExportRows(job.context, job.filter, job.columns);
        WriteExportFile(job.type, job.path, job.titles, [&](QList<ExportCell>& row) {
            // Asked before each row is fetched. It has to throw: returning false means the rows
            // have ended, and the writer would finish a shortened file as if it were whole. An
            // interruption request to the thread counts as a cancel too.
            if (progress.cancelled || QThread::currentThread()->isInterruptionRequested())
                throw ExportCancelled();
            if (!rows(row))
                return false;
            // Counts rows handed to the writer, so the bar may run slightly ahead of the file.
            ++progress.rows;
            return true;
        });
    } catch (const ExportCancelled&) {
        return {true, std::nullopt, std::nullopt};
    } catch (const StoreError& failure) {
        return {false, failure.message(), std::nullopt};
    } catch (const ExportError& failure) {
        return {false, std::nullopt, failure.message()};
    }
    return {};
}

// The rows written out of the search's total (a busy bar when it is not
// known), and 取消. Escape and the close button cancel as 取消 does; the
// dialog stays until the export has ended.
class ExportProgressDialog : public QDialog {
public:
    ExportProgressDialog(QWidget* owner, std::optional<qint64> rows, std::function<void()> cancel)
        : QDialog(owner), label_(new QLabel(QCoreApplication::translate("ExportGridToFile", "正在导出…"), this)),
          bar_(new QProgressBar(this)),
          button_(new QPushButton(QCoreApplication::translate("ExportGridToFile", "取消"), this)),
          cancel_(std::move(cancel))
    {
        setObjectName(QStringLiteral("exportProgress"));
        setWindowTitle(QCoreApplication::translate("ExportGridToFile", "导出文件"));
        // The dialog is opened with show(), not exec(), so it must be made modal here to keep the
        // grid from being used during the export.
        setWindowModality(Qt::ApplicationModal);
        label_->setObjectName(QStringLiteral("exportProgressLabel"));
        // A range of 0 to 0 is what QProgressBar draws as a busy bar; an unknown total and a total
        // of 0 both end there. The bar counts in int, so a total of 3,000,000,000 is held at
        // 2,147,483,647.
        bar_->setRange(0, rows && *rows > 0 ? int(std::min<qint64>(*rows, std::numeric_limits<int>::max())) : 0);
        // Keeps Enter from pressing 取消 by accident.
        button_->setAutoDefault(false);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label_);
        layout->addWidget(bar_);
        layout->addWidget(button_, 0, Qt::AlignRight);
        setMinimumWidth(320);
        connect(button_, &QPushButton::clicked, this, &ExportProgressDialog::reject);
    }
    void showRows(qint64 rows)
    {
        // A busy bar has maximum 0 and takes no value. Otherwise the count is held at the maximum,
        // as QProgressBar ignores values outside its range.
        if (bar_->maximum() > 0)
            bar_->setValue(int(std::min<qint64>(rows, bar_->maximum())));
    }
    // Does not call QDialog::reject, so the dialog stays visible until runExport leaves. The
    // disabled button doubles as the mark that a cancel was already asked for, which makes a
    // second Escape do nothing.
    void reject() override
    {
        if (!button_->isEnabled())
            return;
        button_->setEnabled(false);
        label_->setText(QCoreApplication::translate("ExportGridToFile", "正在取消…"));
        cancel_();
    }

private:
    QLabel* label_;
    QProgressBar* bar_;
    QPushButton* button_;
    std::function<void()> cancel_;
};

// Runs the export on a thread of its own; the window keeps painting meanwhile.
ExportEnding runExport(QWidget* owner, const ExportJob& job, std::optional<qint64> rows)
{
    // Shared ownership, as the cancel callback, the timer's callback and the posted task each keep
    // a copy.
    auto progress = std::make_shared<ExportProgress>();
    ExportProgressDialog dialog(owner, rows, [progress] { progress->cancelled = true; });
    QTimer ticker;
    // Reading the count every 100 ms spares the worker from posting an event for each row.
    QObject::connect(&ticker, &QTimer::timeout, &dialog, [&dialog, progress] { dialog.showRows(progress->rows); });
    ticker.start(100);
    dialog.show();

    QEventLoop loop;
    ExportEnding ending;
    // Declared after dialog, loop and ending, so it is destroyed before them; the posted task
    // holds references to all three.
    WorkerThread thread(new QObject, QStringLiteral("recordsExport"));
    // The loop turns until the export has answered, so the dialog outlives the call.
    thread.post([job, progress, &dialog, &loop, &ending] {
        const ExportEnding result = writeExport(job, *progress);
        // Queued to the dialog, so the assignment and quit() run on the window thread once
        // loop.exec() is turning. Even an export that ends at once cannot call quit() too early.
        QMetaObject::invokeMethod(
            &dialog,
            [result, &loop, &ending] {
                ending = result;
                loop.quit();
            },
            Qt::QueuedConnection);
    });
    loop.exec();
    return ending;
}

}  // namespace

void ExportGridToFile(
    const ProgramContext& context, QTableView* grid, const QString& proposedName, std::optional<qint64> rows)
{
    auto* model = qobject_cast<RecordsModel*>(grid->model());
    if (!model)
        return;
    QWidget* owner = grid->window();
    Dialogs& dialogs = Dialogs::current();

    const IniFile remembered = context.personalSettings();
    // Goes in as the preselected entry and is passed by address, so the entry the operator picks
    // can come back in it.
    QString filter = ExportFormatOf(PreselectedExportType).description;
    const QString chosen = dialogs.saveFileName(owner, QString(),
        LastFolders::proposedPath(remembered, LastFolders::Export, proposedName), ExportDialogFilter(), &filter);
    if (chosen.isEmpty())
        return;
    LastFolders::rememberFile(remembered, LastFolders::Export, chosen);
    // Both the typed name and the picked filter take part in the choice; a filter that matches no
    // type counts as the preselected one.
    const ExportType type = ChosenExportType(chosen, ExportTypeOfFilter(filter).value_or(PreselectedExportType));
    // Settled before the question below, so the operator is asked about the very path that will be
    // written, not the name as typed.
    const QString path = QFileInfo(ExportFileName(chosen, type)).absoluteFilePath();
    if (!ConfirmReplacingFile(owner, path))
        return;
    if (dialogs.message(owner, QCoreApplication::translate("ExportGridToFile", "确认导出？"),
            QCoreApplication::translate("ExportGridToFile", "确认"), QMessageBox::NoIcon,
            QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;

    // Read only now, after the last question, and on the window thread. The titles follow the same
    // list, so each title stands over its own column's cells.
    const QList<int> columns = visibleColumns(grid);
    QStringList titles;
    for (int column : columns)
        titles << model->headerData(column, Qt::Horizontal).toString();

    const ExportEnding ending = runExport(owner, {type, path, titles, context, model->filter(), columns}, rows);
    // Done for each ending, a cancelled or failed export included.
    grid->clearSelection();
    if (ending.cancelled)
        return;
    if (ending.storeFailure)
        return void(dialogs.message(owner, *ending.storeFailure,
            QCoreApplication::translate("ExportGridToFile", "出现异常"), QMessageBox::Information));
    if (ending.fileFailure)
        return ShowErrorBox(*ending.fileFailure);
    dialogs.message(owner,
        QCoreApplication::translate("ExportGridToFile", "文件导出成功！\r\n\r\n") + QDir::toNativeSeparators(path),
        QCoreApplication::translate("ExportGridToFile", "导出文件"), QMessageBox::Information);
}
