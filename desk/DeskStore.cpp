#include "desk/DeskStore.h"

#include "base/WorkerThread.h"
#include "store/StoreError.h"
#include "store/StoreSession.h"

#include <QTimer>

#include <memory>

// Lives on the store's thread; its session is made there on first use and
// closed there as the thread ends.
class DeskStoreWorker : public QObject {
public:
    explicit DeskStoreWorker(const ProgramContext& context) : context_(context) { }

    DeskRecording record(const InvoiceFields& invoice, const QString& method, const QString& reimburser)
    {
        DeskRecording recording;
        try {
            recording.result = RecordInvoice(context_, session(), invoice, method, reimburser);
        } catch (const StoreError& error) {
            recording.refusal = error.message();
            return recording;
        }
        // Another desk may have recorded meanwhile: the count follows the store.
        const RecordOutcome outcome = recording.result->outcome;
        if (outcome == RecordOutcome::Recorded || outcome == RecordOutcome::AlreadyRecorded)
            recording.counted = count();
        return recording;
    }

    DeskFileRecording recordFile(const QString& path, const InvoiceFileReading& reading, const QString& reimburser)
    {
        DeskFileRecording recording;
        try {
            recording.result = RecordInvoiceFile(context_, session(), path, reading, reimburser);
        } catch (const StoreError& error) {
            recording.refusal = error.message();
            return recording;
        }
        if (recording.result->isRecorded())
            recording.counted = count();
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
    : QObject(parent), worker_(new DeskStoreWorker(context)),
      thread_(new WorkerThread(worker_, QStringLiteral("deskStore"), this)), busyTimer_(new QTimer(this))
{
    busyTimer_->setSingleShot(true);
    busyTimer_->setInterval(200);
    connect(busyTimer_, &QTimer::timeout, this, [this] {
        waiting_ = true;
        emit waitingChanged(true);
    });
}

DeskStore::~DeskStore()
{
    queue_.clear();
    delete thread_;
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

void DeskStore::recordFile(const QString& path, const InvoiceFileReading& reading, const QString& reimburser,
    std::function<void(const DeskFileRecording&)> done)
{
    enqueue([=](DeskStoreWorker& worker) -> std::function<void()> {
        const DeskFileRecording recording = worker.recordFile(path, reading, reimburser);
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
    thread_->post([this, job = std::move(job)] {
        std::function<void()> answer = job(*worker_);
        QMetaObject::invokeMethod(
            this, [this, answer = std::move(answer)] { finish(answer); }, Qt::QueuedConnection);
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
