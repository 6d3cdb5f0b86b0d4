/*
 * Runs a worker object on its own thread and feeds it calls through that thread's event queue.
 * Ending works by two marks: ending_ stops new posts, and the thread's interruption request drops
 * queued ones.
 */
#include "base/WorkerThread.h"

#include <QThread>

WorkerThread::WorkerThread(QObject* worker, const QString& name, QObject* parent)
    : QObject(parent), worker_(worker), thread_(new QThread)
{
    thread_->setObjectName(name);
    worker->moveToThread(thread_);
    connect(thread_, &QThread::finished, worker, &QObject::deleteLater);
    // A thread let go deletes itself; one still owned is deleted by the destructor first.
    connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
    thread_->start();
}

WorkerThread::~WorkerThread()
{
    if (!thread_)
        return;
    end();
    thread_->wait();
    delete thread_;
}

void WorkerThread::post(std::function<void()> call)
{
    if (ending_)
        return;
    QMetaObject::invokeMethod(
        worker_,
        [call = std::move(call)] {
            // Asked when the call's turn comes, not when it is posted, so calls queued before
            // end() are dropped too.
            if (!QThread::currentThread()->isInterruptionRequested())
                call();
        },
        Qt::QueuedConnection);
}

void WorkerThread::end()
{
    ending_ = true;
    if (!thread_)
        return;
    thread_->requestInterruption();
    thread_->quit();
}

bool WorkerThread::wait(QDeadlineTimer deadline)
{
    return !thread_ || thread_->wait(deadline);
}

void WorkerThread::letGo()
{
    end();
    // With the pointer gone, the destructor neither waits nor deletes.
    thread_ = nullptr;
}

void WorkerThread::letGoAfterPosted()
{
    // The quit queues behind the earlier calls, and no interruption is requested, so they still
    // run. ending_ is set afterwards because post() would refuse this call.
    if (thread_)
        post([] { QThread::currentThread()->quit(); });
    ending_ = true;
    thread_ = nullptr;
}

bool WorkerThread::isRunning() const
{
    return thread_ && thread_->isRunning();
}
