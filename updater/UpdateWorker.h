#pragma once
#include "updater/UpdateProcedure.h"
#include "updater/UpdateView.h"

#include <QObject>

// Runs the whole update (UpdateProcedure) on the updater's worker thread
// (see WorkerThread). Every window change it needs is a signal that the
// window connects with a blocking queued connection, so the worker waits
// until the change is made; once the window is gone, the signals reach nobody.
class UpdateWorker : public QObject {
    Q_OBJECT
public:
    explicit UpdateWorker(UpdateProcedure::Context settings);

    void runUpdate();

signals:
    void statusRequested(const QString& text);
    void gaugeRequested(int progress);
    void gaugeStopRequested();
    void messageRequested(const QString& text, const QString& caption, UpdateView::Icon icon);
    // The update is done and the window may close; the worker does not wait for it.
    void updateFinished();
    // runUpdate() has returned, whatever the update's outcome.
    void ended();

private:
    UpdateProcedure::Context settings_;
};
