#pragma once
#include "base/ProgramContext.h"
#include "invoicefiles/InvoiceFileOutcome.h"
#include "store/InvoiceRecording.h"

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

class DeskStoreWorker;
class QTimer;
class WorkerThread;

// The number of stored rows as decimal text, or why it could not be counted.
struct DeskCount {
    std::optional<QString> count;
    QString problem;
};

// A recording through the desk's store: its result, or the database's
// refusal of the row; after a new row, the new count.
struct DeskRecording {
    std::optional<RecordResult> result;  // nothing when the row was refused
    QString refusal;
    std::optional<DeskCount> counted;
};

// An invoice file recorded through the desk's store: what it came to, or the
// database's refusal; after a new row, the new count.
struct DeskFileRecording {
    std::optional<InvoiceFileResult> result;  // nothing when the store failed
    QString refusal;
    std::optional<DeskCount> counted;
};

// The desk's door to its company store. Every recording (scans, typed
// invoices, invoice files) and count runs on one worker thread, one call at
// a time and in the order asked, so the window keeps painting while the
// store is slow. Each answer is handed to its callback on the owner's
// thread; the next call starts only once that callback has returned (a
// message box it shows holds the queue).
class DeskStore : public QObject {
    Q_OBJECT
public:
    explicit DeskStore(const ProgramContext& context, QObject* parent = nullptr);
    // Lets the call in flight finish and drops the rest.
    ~DeskStore() override;

    void record(const InvoiceFields& invoice, const QString& method, const QString& reimburser,
        std::function<void(const DeskRecording&)> done);
    // Records the invoice a file holds (RecordInvoiceFile); also what holds none, for its log line.
    void recordFile(const QString& path, const InvoiceFileReading& reading, const QString& reimburser,
        std::function<void(const DeskFileRecording&)> done);
    void count(std::function<void(const DeskCount&)> done);

    bool isBusy() const { return inFlight_; }
    // How long a call runs before the desk says it is waiting (default 200 ms).
    void setBusyDelay(int milliseconds);

signals:
    // True when a call has run longer than the busy delay; false once it has answered.
    void waitingChanged(bool waiting);

private:
    using Job = std::function<std::function<void()>(DeskStoreWorker&)>;
    void enqueue(Job job);
    void startNext();
    void finish(const std::function<void()>& answer);

    DeskStoreWorker* worker_;  // lives on thread_
    WorkerThread* thread_;
    QTimer* busyTimer_;
    std::deque<Job> queue_;
    bool inFlight_ = false;
    bool waiting_ = false;
};
