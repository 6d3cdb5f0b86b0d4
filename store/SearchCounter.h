#pragma once
#include "base/ProgramContext.h"
#include "store/ReimbursementSearch.h"

#include <QtGlobal>

#include <memory>

class DatabaseConnection;
class CountInterrupt;

// Counts the rows of searches on a connection of its own, used on the thread
// that made the first count. Each count runs under a ticket; from any thread,
// the counter's interrupt stops a count running under an older ticket: on a
// server its statement is cancelled, on SQLite it is interrupted, and the
// count throws StoreError. The connection opens with the first count and
// anew after a failed one.
class SearchCounter {
public:
    explicit SearchCounter(const ProgramContext& context);
    ~SearchCounter();
    SearchCounter(const SearchCounter&) = delete;
    SearchCounter& operator=(const SearchCounter&) = delete;

    qint64 count(const ReimbursementFilter& filter, quint64 ticket);
    // Shared with the threads that interrupt; outlives the counter as needed.
    std::shared_ptr<CountInterrupt> interrupt() const { return interrupt_; }

private:
    const DatabaseConnection& connection();
    void close();

    ProgramContext context_;
    std::unique_ptr<DatabaseConnection> connection_;
    std::shared_ptr<CountInterrupt> interrupt_;
};

// The stop of a count in flight; every member may be called from any thread.
class CountInterrupt {
public:
    CountInterrupt();
    ~CountInterrupt();
    CountInterrupt(const CountInterrupt&) = delete;
    CountInterrupt& operator=(const CountInterrupt&) = delete;

    // Stops the count running, if its ticket is older than `ticket`. On a
    // server this sends the cancel request and waits for the server to take
    // it, so it belongs on a thread that may wait.
    void stopOlderThan(quint64 ticket);

private:
    friend class SearchCounter;
    struct Handles;
    // Between these two, a count under the ticket may be stopped.
    void arm(const DatabaseConnection& connection, quint64 ticket);
    void disarm();

    std::unique_ptr<Handles> handles_;
};
