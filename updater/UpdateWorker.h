#pragma once
#include "updater/UpdateProcedure.h"
#include "updater/UpdateView.h"

#include <QThread>

// The worker: runs the whole update (UpdateProcedure) off the window thread.
// Every window change it needs is a signal that the window connects with a
// blocking queued connection, so the worker waits until the change is made;
// once the window is gone, the signals reach nobody.
class UpdateWorker : public QThread {
    Q_OBJECT
public:
    explicit UpdateWorker(UpdateProcedure::Context settings);

signals:
    void statusRequested(const QString& text);
    void gaugeRequested(int progress);
    void gaugeStopRequested();
    void messageRequested(const QString& text, const QString& caption, UpdateView::Icon icon);
    // The update is done and the window may close; the worker does not wait for it.
    void updateFinished();

protected:
    void run() override;

private:
    UpdateProcedure::Context settings_;
};
