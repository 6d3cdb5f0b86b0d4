/*
 * Carries store calls to worker threads and their results back to the owner. post() counts a call
 * as pending and queues its job; the job does the database work on the worker's thread and returns
 * a closure, which the answered signal delivers to the owner's thread to run there. Counts also
 * carry a ticket from countTicket_, shared between the threads, so that an outdated count can be
 * skipped, interrupted or ignored. open() alone blocks its caller and goes around this path.
 */
#include "records/RecordsStore.h"

#include "base/WorkerThread.h"
#include "store/SearchCounter.h"
#include "store/StoreError.h"
#include "store/StoreSession.h"

#include <future>
#include <limits>

// Runs a job on its thread and sends back what the owner is to do with the
// result. The answer goes to the thread's object, so that what a thread let
// go still sends is dropped with it.
class AnsweringWorker : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void()>;
    // An empty answer is sent as well, since the owner counts answers to know what is still
    // pending.
    void run(const std::function<Answer()>& job) { emit answered(job()); }

signals:
    void answered(const Answer& answer);
};

// The window's store session, made on the store's thread at its first use
// and closed there as the thread ends.
class RecordsStoreWorker : public AnsweringWorker {
public:
    explicit RecordsStoreWorker(const ProgramContext& context) : context_(context) { }
    // To be called on the worker's thread only, because the first call creates the session there.
    StoreSession& session()
    {
        if (!session_)
            session_ = std::make_unique<StoreSession>(context_, LongStatementLimits);
        return *session_;
    }

private:
    ProgramContext context_;
    std::unique_ptr<StoreSession> session_;
};

class RecordsCountWorker : public AnsweringWorker {
public:
    explicit RecordsCountWorker(const ProgramContext& context) : counter(context) { }
    SearchCounter counter;
};

namespace {

// Turns a StoreError into its text, and success into nullopt. Other exceptions pass through.
template <typename Call>
std::optional<QString> problemOf(Call call)
{
    try {
        call();
        return std::nullopt;
    } catch (const StoreError& error) {
        return error.message();
    }
}

}  // namespace

RecordsStore::RecordsStore(const ProgramContext& context, QObject* parent)
    : QObject(parent), worker_(new RecordsStoreWorker(context)), counter_(new RecordsCountWorker(context)),
      thread_(new WorkerThread(worker_, QStringLiteral("recordsStore"), this)),
      countThread_(new WorkerThread(counter_, QStringLiteral("recordsCount"), this)),
      interruptThread_(new WorkerThread(new QObject, QStringLiteral("recordsCountStop"), this)),
      interrupt_(counter_->counter.interrupt()), countTicket_(std::make_shared<std::atomic<quint64>>(0))
{
    const auto receive = [this](const AnsweringWorker::Answer& answer) {
        // Counted down before the callback runs, so isBusy() asked from inside it no longer
        // includes this call.
        --pending_;
        if (answer)
            answer();
    };
    connect(worker_, &AnsweringWorker::answered, thread_, receive);
    connect(counter_, &AnsweringWorker::answered, countThread_, receive);
}

RecordsStore::~RecordsStore()
{
    // The cancel request is posted before the threads are let go; the interrupt thread is released
    // by letGoAfterPosted because that request is still in its queue.
    cancelCount();
    thread_->letGo();
    countThread_->letGo();
    interruptThread_->letGoAfterPosted();
}

void RecordsStore::open()
{
    auto opened = std::make_shared<std::promise<void>>();
    std::future<void> answer = opened->get_future();
    // The promise carries either success or the exception itself across the threads, so get()
    // rethrows in the caller what the session threw.
    thread_->post([worker = worker_, opened] {
        try {
            worker->session().open();
            opened->set_value();
        } catch (...) {
            opened->set_exception(std::current_exception());
        }
    });
    answer.get();
}

void RecordsStore::post(AnsweringWorker* worker, WorkerThread* thread, std::function<std::function<void()>()> job)
{
    ++pending_;
    thread->post([worker, job = std::move(job)] { worker->run(job); });
}

void RecordsStore::nextPage(std::weak_ptr<SearchPages> pages, int limit, std::function<void(const RecordsPage&)> done)
{
    post(worker_, thread_, [worker = worker_, pages = std::move(pages), limit, done]() -> std::function<void()> {
        // The lock keeps the search alive for the length of this read, even if the model drops it
        // meanwhile.
        const std::shared_ptr<SearchPages> search = pages.lock();
        if (!search)
            return {};
        RecordsPage page;
        page.problem = problemOf([&] { page.rows = worker->session().nextPage(*search, limit); });
        page.atEnd = search->atEnd();
        return [done, page] { done(page); };
    });
}

void RecordsStore::count(const ReimbursementFilter& filter, std::function<void(const RecordsCount&)> done)
{
    cancelCount();
    // cancelCount() has just raised the ticket, so this count holds the newest one. If it gets 5
    // and another count is asked, the ticket becomes 6 and the count with 5 no longer matches.
    const quint64 ticket = *countTicket_;
    post(counter_, countThread_,
        [this, worker = counter_, latest = countTicket_, filter, ticket, done]() -> std::function<void()> {
            if (ticket != *latest)
                return {};  // stopped before its turn came
            RecordsCount counted;
            counted.problem = problemOf([&] { counted.rows = worker->counter.count(filter, ticket); });
            return [this, ticket, done, counted] {
                // Compared again on delivery, as a newer count or a cancel may have come while
                // this one ran or its answer was queued.
                if (ticket == *countTicket_)
                    done(counted);
            };
        });
}

void RecordsStore::cancelCount()
{
    const quint64 ticket = ++*countTicket_;
    interruptThread_->post([interrupt = interrupt_, ticket] { interrupt->stopOlderThan(ticket); });
}

void RecordsStore::updateReimburser(const QString& invoiceCode, const QString& invoiceNumber, const QString& name,
    std::function<void(const std::optional<QString>& problem)> done)
{
    // The key and the name are captured by value, since the job runs after this call has returned.
    post(worker_, thread_, [=, worker = worker_]() -> std::function<void()> {
        const std::optional<QString> problem =
            problemOf([&] { worker->session().updateReimburser(invoiceCode, invoiceNumber, name); });
        return [done, problem] { done(problem); };
    });
}

void RecordsStore::deleteReimbursement(const QString& invoiceCode, const QString& invoiceNumber,
    std::function<void(const std::optional<QString>& problem)> done)
{
    post(worker_, thread_, [=, worker = worker_]() -> std::function<void()> {
        const std::optional<QString> problem =
            problemOf([&] { worker->session().deleteReimbursement(invoiceCode, invoiceNumber); });
        return [done, problem] { done(problem); };
    });
}

#include "RecordsStore.moc"
