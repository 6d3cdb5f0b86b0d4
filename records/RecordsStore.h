#pragma once
#include "base/ProgramContext.h"
#include "store/SearchPages.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class AnsweringWorker;
class CountInterrupt;
class RecordsStoreWorker;
class RecordsCountWorker;
class WorkerThread;

// A page of a search as the store gave it, or why it could not be read.
struct RecordsPage {
    QList<SearchPages::Row> rows;
    bool atEnd = false;
    std::optional<QString> problem;
};

// The number of rows a search yields, or why it could not be counted.
struct RecordsCount {
    qint64 rows = 0;
    std::optional<QString> problem;
};

// The records window's door to its company store. Pages, corrections and
// deletions run one at a time, in the order asked, on a worker thread with
// the window's store session; counts on a second thread with a connection of
// their own, so a count that reads the whole table never holds back a page.
// Each answer reaches its callback on the owner's thread; answers that come
// after the store is gone are dropped.
class RecordsStore : public QObject {
    Q_OBJECT
public:
    explicit RecordsStore(const ProgramContext& context, QObject* parent = nullptr);
    // Stops a count in flight and lets the threads end on their own.
    ~RecordsStore() override;

    // Opens the session's connection and waits for it: throws StoreError when
    // the database cannot be reached.
    void open();
    // The search's next rows, at most limit of them; nothing at all, not even
    // an answer, when the search is gone by the time its turn comes.
    void nextPage(std::weak_ptr<SearchPages> pages, int limit, std::function<void(const RecordsPage&)> done);
    // Counts the search's rows. The count asked before, when still running, is
    // stopped, and its answer dropped.
    void count(const ReimbursementFilter& filter, std::function<void(const RecordsCount&)> done);
    // Stops the count in flight; its answer is dropped.
    void cancelCount();
    void updateReimburser(const QString& invoiceCode, const QString& invoiceNumber, const QString& name,
        std::function<void(const std::optional<QString>& problem)> done);
    void deleteReimbursement(const QString& invoiceCode, const QString& invoiceNumber,
        std::function<void(const std::optional<QString>& problem)> done);

    // Whether a call has not answered yet.
    bool isBusy() const { return pending_ > 0; }

private:
    // Runs job on the worker's thread and hands its answer to the owner's thread.
    void post(AnsweringWorker* worker, WorkerThread* thread, std::function<std::function<void()>()> job);

    RecordsStoreWorker* worker_;  // lives on thread_
    RecordsCountWorker* counter_;  // lives on countThread_
    WorkerThread* thread_;
    WorkerThread* countThread_;
    // Sends the cancel requests: on a server it waits for the server's reply.
    WorkerThread* interruptThread_;
    std::shared_ptr<CountInterrupt> interrupt_;
    // The latest count's ticket; a count whose ticket is older is stopped.
    std::shared_ptr<std::atomic<quint64>> countTicket_;
    int pending_ = 0;
};
