#pragma once
#include "base/ProgramContext.h"
#include "store/Reimbursements.h"
#include "store/SearchPages.h"
#include "store/ServerTimeLimits.h"

#include <memory>
#include <optional>
#include <vector>

class DatabaseConnection;
class DeskStatements;
class ReimbursementStatements;

// A window's way to its company store for as long as it is open (the desk's
// store worker, the records window); used on the thread that made it. The
// window reads and writes 发票报销 through it alone.
//
// It keeps one connection, opened by the first operation: opening costs a
// round trip and the authentication on a server, and the file's open and
// pragmas on SQLite, more than the operation itself. The insert, look-up and
// count of record, find and count are prepared on it once (again on a new
// connection); on a server a recording is two round trips (DeskStatements).
//
// On a server, an operation that finds the connection gone opens a new one
// once and runs again; when that fails too it throws StoreUnreachableError
// naming host and port, and the next operation starts afresh. A server that
// stops answering is reported after the limits' answer time, without a
// second try (a new connection would wait as long).
//
// On SQLite, each operation first asks whether the file was deleted, moved
// or replaced since it was opened; then, and after any failed operation, the
// connection is closed and the next one opens the file anew, so a database
// that went away is reported as it would be to a fresh open.
class StoreSession {
public:
    // The desk's limits by default: a silent server is reported within seconds.
    explicit StoreSession(const ProgramContext& context, const ServerTimeLimits& limits = ShortStatementLimits);
    ~StoreSession();
    StoreSession(const StoreSession&) = delete;
    StoreSession& operator=(const StoreSession&) = delete;

    // Inserts the row unless its invoice key is stored; true when this call
    // stored it. A row the database refuses throws StoreError.
    //
    // On a server the insert runs in a transaction whose id comes back with
    // the inserted row. When the commit's answer does not come (the
    // connection went, or the server stopped answering), a new connection
    // asks the server how that transaction ended: committed, the row is ours;
    // aborted, the insert runs again. A connection lost before the commit
    // left nothing that could commit, so the insert simply runs again. When
    // the ending cannot be learned (no new connection, no answer within two
    // seconds) StoreOutcomeUnknownError is thrown and the row is remembered:
    // isOwnUnconfirmedRecording then tells the next scan that finds it stored
    // that the row is this session's own.
    bool record(const ReimbursementValues& values);
    std::optional<StoredReimbursement> find(const QString& invoiceCode, const QString& invoiceNumber);
    // Whether the stored row is the one an unconfirmed record() of this
    // session wrote (same time, same reimburser); asked once per such row.
    bool isOwnUnconfirmedRecording(
        const QString& invoiceCode, const QString& invoiceNumber, const StoredReimbursement& stored);
    // The number of stored rows as decimal text.
    QString count();

    // Opens the connection now: throws StoreUnreachableError when the
    // database cannot be reached.
    void open();
    // The number of rows a search yields.
    qint64 searchCount(const ReimbursementFilter& filter);
    // The search's next rows, at most limit of them (SearchPages::next).
    QList<SearchPages::Row> nextPage(SearchPages& pages, int limit);
    void updateReimburser(const QString& invoiceCode, const QString& invoiceNumber, const QString& name);
    void deleteReimbursement(const QString& invoiceCode, const QString& invoiceNumber);

private:
    template <typename Operation>
    auto run(Operation operation);
    bool recordOnServer(const ReimbursementValues& values);
    bool committed(const DatabaseConnection& connection, const QString& transaction);
    void rememberUnconfirmed(const ReimbursementValues& values);
    template <typename Operation>
    auto runOnFile(Operation operation);
    const DatabaseConnection& connection();
    // The statements the desk runs at every scan, prepared once on the
    // connection: on a file, and on a server.
    ReimbursementStatements& statements();
    DeskStatements& deskStatements();
    void close();

    ProgramContext context_;
    ServerTimeLimits limits_;
    std::unique_ptr<DatabaseConnection> connection_;
    // On connection_, released before it.
    std::unique_ptr<ReimbursementStatements> statements_;
    std::unique_ptr<DeskStatements> desk_;
    std::vector<ReimbursementValues> unconfirmed_;
};
