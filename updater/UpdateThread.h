#pragma once
#include "updater/UpdateProcedure.h"

#include <QThread>

// The worker: runs the whole update (UpdateProcedure) off the window thread.
// Every window change it needs is a signal that the window connects with a
// blocking queued connection, so the worker waits until the change is made;
// once the window is gone, the signals reach nobody.
class UpdateThread : public QThread {
    Q_OBJECT
public:
    explicit UpdateThread(UpdateProcedure::Context settings);

signals:
    void statusRequested(const QString& text);
    void gaugeRequested(int progress);
    void timerStopRequested();
    void messageRequested(const QString& text, const QString& caption, int icon);
    // WM_UPDATE_FINISHED (2029): posted, not waited for.
    void updateFinished();

protected:
    void run() override;

private:
    UpdateProcedure::Context settings_;
};
