#pragma once
#include "store/Reimbursements.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class DatabaseConnection;
class QSqlDriver;
struct pg_conn;
struct pg_result;

// The desk's insert, look-up and count on a server connection, prepared on it
// with the first of them and kept as long as it stands. They go through
// libpq's pipeline: the insert travels with its BEGIN and the COMMIT alone,
// so a recording takes two round trips, a look-up or a count one.
//
// Each wait for the server polls the socket up to the connection's answer
// limit; past it the connection is given up as silent, as under an
// AnswerWatch. Failures travel as from DatabaseConnection: a connection that
// went away or a server that did not answer as StoreUnreachableError, the
// server's refusal as StoreError, with the connection ready for the next.
class DeskStatements {
public:
    explicit DeskStatements(const DatabaseConnection& connection);
    ~DeskStatements();
    DeskStatements(const DeskStatements&) = delete;
    DeskStatements& operator=(const DeskStatements&) = delete;

    // Inserts the row in a transaction of its own unless its key is stored;
    // true when it inserted and committed. Before the COMMIT goes out,
    // `committing` holds the id of the transaction, for asking how it ended
    // when its answer does not come.
    bool record(const ReimbursementValues& values, QString* committing);
    std::optional<StoredReimbursement> find(const QString& invoiceCode, const QString& invoiceNumber);
    // The number of stored rows as decimal text.
    QString count();

private:
    struct ResultDeleter {
        void operator()(pg_result* result) const;
    };
    using Result = std::unique_ptr<pg_result, ResultDeleter>;
    using Clock = std::chrono::steady_clock;
    class Parameters;

    void enter();
    void leave();
    void prepare();
    void sendText(const char* statement);
    void sendPrepared(const QByteArray& name, const Parameters& parameters);
    std::vector<Result> answers(bool sync);
    Result answer(Clock::time_point deadline);
    Result take(Clock::time_point deadline);
    void wait(Clock::time_point deadline);
    void recover();
    std::vector<Result> finish(const char* statement);
    [[noreturn]] void fail(const pg_result* result) const;
    [[noreturn]] void silent() const;

    const QSqlDriver* driver_;
    pg_conn* connection_;
    bool prepared_ = false;
    int preparing_ = 0;  // preparations sent with the pending commands
    int sent_ = 0;  // commands whose answers are pending
    QByteArray record_;
    QByteArray find_;
    QByteArray count_;
};
