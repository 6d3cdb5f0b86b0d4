#pragma once
#include "base/ProgramContext.h"
#include "store/Reimbursements.h"

#include <memory>
#include <optional>

class DatabaseConnection;

// The desk's way to its company store for as long as it runs; used on the
// thread that made it.
//
// On a server it keeps one connection: opening one costs a round trip and
// the server's authentication, tens of milliseconds. An operation that finds
// the connection gone opens a new one once and runs again; when that fails
// too it throws StoreUnreachableError naming host and port, and the next
// operation starts afresh. Its statements have the short limits: a server
// that stops answering is reported after ShortStatementLimits.answer, without
// a second try (a new connection would wait as long).
//
// On SQLite each operation opens the file anew, so a database that went away
// is noticed at once; one idle connection stays open beside them, so that no
// operation's close merges the write-ahead log into the file.
class StoreSession {
public:
    explicit StoreSession(const ProgramContext& context);
    ~StoreSession();
    StoreSession(const StoreSession&) = delete;
    StoreSession& operator=(const StoreSession&) = delete;

    // Inserts the row unless its invoice key is stored; true when this call
    // stored it. A row the database refuses throws StoreError.
    //
    // On a server the insert runs in a transaction whose id comes back with
    // the inserted row. When the connection goes before the commit was
    // answered, the new connection asks the server how that transaction
    // ended: committed, the row is ours; aborted, the insert runs again. A
    // connection lost earlier left nothing that could commit, so the insert
    // simply runs again. An ending still unknown after two seconds throws:
    // then nothing is reported as recorded, and scanning the invoice again
    // shows what was stored.
    bool record(const ReimbursementValues& values);
    std::optional<StoredReimbursement> find(const QString& invoiceCode, const QString& invoiceNumber);
    // The number of stored rows as decimal text.
    QString count();

private:
    // Runs the operation on the kept server connection, or on a connection
    // of its own to the file.
    template <typename Operation>
    auto run(Operation operation);
    const DatabaseConnection& serverConnection();

    ProgramContext context_;
    // On a server the connection every operation uses; on SQLite the idle one.
    std::unique_ptr<DatabaseConnection> connection_;
};
