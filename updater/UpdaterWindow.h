#pragma once
#include "updater/UpdateProcedure.h"
#include "updater/UpdateView.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;
class UpdateWorker;
class WorkerThread;

// The updater's only window: a status line and a gauge that moves while the
// worker runs the update.
class UpdaterWindow : public QWidget {
    Q_OBJECT
public:
    // The program folder, limits and desk control come from procedure.
    explicit UpdaterWindow(UpdateProcedure::Context procedure);
    // A worker still busy is not waited for: it finishes on its own and its
    // signals no longer reach this window.
    ~UpdaterWindow() override;

    // Starts the update with the desk's file name and the flag: a flag of 0
    // stops at once with "更新失败！", any other starts the worker.
    void startUpdate(const QString& deskFileName, int flag);

    // True while the worker is still running.
    bool workerBusy() const;

signals:
    // The worker has ended, whatever its outcome.
    void workerEnded();

private slots:
    void advanceGauge();
    void showMessage(const QString& text, const QString& caption, UpdateView::Icon icon);

private:
    void createWidgets();
    void connectWorker(UpdateWorker* worker);
    void endWorker();

    QLabel* statusLabel_ = nullptr;
    QProgressBar* progressGauge_ = nullptr;
    QTimer* gaugeTimer_ = nullptr;
    UpdateProcedure::Context procedure_;
    WorkerThread* updateThread_ = nullptr;  // while the worker runs
};
