#pragma once
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QThread;

// The program's one way to work in the background: a worker object moved to
// a thread of its own. Calls reach the worker through post(), one at a time
// in the order posted; it answers by signals, which arrive queued on the
// owner's thread (or blocking queued, when it must wait for the answer).
//
// Ending the thread lets the call in flight return and drops the calls still
// queued; the worker is deleted on its own thread as the thread ends. The
// destructor ends the thread and waits for it, unless the owner has let it
// go: then the thread and its worker delete themselves once it ends, and
// what the worker sends to this object (a connection's context) is dropped
// with it.
class WorkerThread : public QObject {
    Q_OBJECT
public:
    // Takes worker, made without a parent, and starts its thread.
    WorkerThread(QObject* worker, const QString& name, QObject* parent = nullptr);
    ~WorkerThread() override;

    // Runs call on the worker's thread after the calls posted before it,
    // unless the thread is ending by then. Nothing once end() was called.
    void post(std::function<void()> call);
    // Asks the thread to end once its call in flight returns. A call that
    // loops may ask QThread::currentThread()->isInterruptionRequested().
    void end();
    // Whether the thread has ended within the deadline.
    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // Ends the thread and no longer waits for it (see above).
    void letGo();
    // The same, once the calls already posted have run; later ones are dropped.
    void letGoAfterPosted();
    bool isRunning() const;

private:
    QObject* worker_;  // not touched once the thread ends
    QPointer<QThread> thread_;  // null once let go
    bool ending_ = false;
};
