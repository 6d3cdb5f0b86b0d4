#include "desk/DeskStore.h"

#include "store/StoreError.h"
#include "store/StoreSession.h"

#include <QThread>
#include <QTimer>

#include <memory>

// Lives on the store's thread; its session is made there on first use.
class DeskStoreWorker : public QObject {
public:
    explicit DeskStoreWorker(const ProgramContext& context) : context_(context) {}

    DeskRecording record(const InvoiceFields& invoice, const QString& method, const QString& reimburser)
    {
        DeskRecording recording;
        try {
            recording.result = RecordInvoice(context_, session(), invoice, method, reimburser);
        } catch (const StoreError& error) {
            recording.refusal = error.message();
            return recording;
        }
        if (recording.result->outcome == RecordOutcome::Recorded) {
            const DeskCount counted = count();
            recording.count = counted.count;
            recording.countProblem = counted.problem;
        }
        return recording;
    }

    DeskCount count()
    {
        try {
            return {session().count(), QString()};
        } catch (const StoreError& error) {
            return {std::nullopt, error.message()};
        }
    }

    void close() { session_.reset(); }

private:
    StoreSession& session()
    {
        if (!session_)
            session_ = std::make_unique<StoreSession>(context_);
        return *session_;
    }

    ProgramContext context_;
    std::unique_ptr<StoreSession> session_;
};

DeskStore::DeskStore(const ProgramContext& context, QObject* parent)
    : QObject(parent), thread_(new QThread(this)), worker_(new DeskStoreWorker(context)), busyTimer_(new QTimer(this))
{
    thread_->setObjectName(QStringLiteral("deskStore"));
    worker_->moveToThread(thread_);
    connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    busyTimer_->setSingleShot(true);
    busyTimer_->setInterval(200);
    connect(busyTimer_, &QTimer::timeout, this, [this] {
        waiting_ = true;
        emit waitingChanged(true);
    });
    thread_->start();
}

DeskStore::~DeskStore()
{
    queue_.clear();
    QMetaObject::invokeMethod(worker_, [worker = worker_] { worker->close(); }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

void DeskStore::setBusyDelay(int milliseconds)
{
    busyTimer_->setInterval(milliseconds);
}

void DeskStore::record(const InvoiceFields& invoice, const QString& method, const QString& reimburser,
                       std::function<void(const DeskRecording&)> done)
{
    enqueue([=](DeskStoreWorker& worker) -> std::function<void()> {
        const DeskRecording recording = worker.record(invoice, method, reimburser);
        return [done, recording] { done(recording); };
    });
}

void DeskStore::count(std::function<void(const DeskCount&)> done)
{
    enqueue([=](DeskStoreWorker& worker) -> std::function<void()> {
        const DeskCount counted = worker.count();
        return [done, counted] { done(counted); };
    });
}

void DeskStore::enqueue(Job job)
{
    queue_.push_back(std::move(job));
    if (!inFlight_)
        startNext();
}

void DeskStore::startNext()
{
    if (queue_.empty())
        return;
    inFlight_ = true;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    busyTimer_->start();
    QMetaObject::invokeMethod(worker_, [this, job = std::move(job)] {
        std::function<void()> answer = job(*worker_);
        QMetaObject::invokeMethod(this, [this, answer = std::move(answer)] { finish(answer); }, Qt::QueuedConnection);
    });
}

void DeskStore::finish(const std::function<void()>& answer)
{
    busyTimer_->stop();
    answer();
    inFlight_ = false;
    if (waiting_ && queue_.empty()) {
        waiting_ = false;
        emit waitingChanged(false);
    }
    startNext();
}
