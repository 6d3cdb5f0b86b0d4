/*
 * Runs a count on a private connection while other threads may stop it. The counting thread arms
 * the interrupt with its ticket and the engine's handle, runs the statement and disarms again; a
 * stop takes the same mutex and acts only on an armed, older ticket. A failed count drops the
 * connection, and the next one opens another.
 */
#include "store/SearchCounter.h"

#include "store/StoreError.h"
#include "store/internal/DatabaseConnection.h"
#include "store/internal/ReimbursementStatements.h"

#include <QSqlDriver>

#include <libpq-fe.h>
#include <mutex>
#include <optional>
#include <sqlite3.h>

namespace {

template <typename Handle>
Handle* driverHandle(const DatabaseConnection& connection, const char* typeName, const char* otherName)
{
    // A handle of another type gives null, which leaves the count running with nothing for a stop
    // to act on.
    const QVariant handle = connection.database().driver()->handle();
    if (qstrcmp(handle.typeName(), typeName) != 0 && qstrcmp(handle.typeName(), otherName) != 0)
        return nullptr;
    return *static_cast<Handle* const*>(handle.constData());
}

}  // namespace

// The mutex keeps a stop from reaching a statement other than the count it
// was meant for: the handles are set only while that count runs.
struct CountInterrupt::Handles {
    std::mutex mutex;
    std::optional<quint64> running;
    PGcancel* server = nullptr;
    sqlite3* file = nullptr;
};

CountInterrupt::CountInterrupt() : handles_(std::make_unique<Handles>()) { }

CountInterrupt::~CountInterrupt()
{
    disarm();
}

void CountInterrupt::arm(const DatabaseConnection& connection, quint64 ticket)
{
    const std::lock_guard lock(handles_->mutex);
    handles_->running = ticket;
    if (connection.onServer()) {
        // PQgetCancel makes a separate object that another thread may use while this connection is
        // busy; disarm() frees it.
        if (PGconn* server = driverHandle<PGconn>(connection, "PGconn*", "pg_conn*"))
            handles_->server = PQgetCancel(server);
    } else {
        handles_->file = driverHandle<sqlite3>(connection, "sqlite3*", "sqlite3*");
    }
}

void CountInterrupt::disarm()
{
    const std::lock_guard lock(handles_->mutex);
    handles_->running.reset();
    if (handles_->server)
        PQfreeCancel(handles_->server);
    handles_->server = nullptr;
    handles_->file = nullptr;
}

void CountInterrupt::stopOlderThan(quint64 ticket)
{
    const std::lock_guard lock(handles_->mutex);
    // With ticket 7 running, a stop for 7 does nothing and a stop for 8 cancels it.
    if (!handles_->running || *handles_->running >= ticket)
        return;
    if (handles_->server) {
        char reason[256];
        // The mutex stays held during this wait, so disarm() cannot free the cancel object under
        // it.
        PQcancel(handles_->server, reason, int(sizeof reason));
    }
    if (handles_->file)
        sqlite3_interrupt(handles_->file);
}

SearchCounter::SearchCounter(const ProgramContext& context)
    : context_(context), interrupt_(std::make_shared<CountInterrupt>())
{
}

SearchCounter::~SearchCounter()
{
    close();
}

qint64 SearchCounter::count(const ReimbursementFilter& filter, quint64 ticket)
{
    const SqlStatement statement = ReimbursementSearchCount(filter);
    try {
        const DatabaseConnection& database = connection();
        interrupt_->arm(database, ticket);
        qint64 rows = 0;
        {
            // The inner block ends the query before disarm() clears the handles.
            QSqlQuery query = database.run(statement.text, statement.values);
            rows = DatabaseConnection::next(query) ? query.value(0).toLongLong() : 0;
        }
        interrupt_->disarm();
        return rows;
    } catch (const StoreError&) {
        close();
        throw;
    }
}

const DatabaseConnection& SearchCounter::connection()
{
    if (connection_ && (connection_->hasMoved() || connection_->isLost()))
        close();
    if (!connection_)
        connection_ = std::make_unique<DatabaseConnection>(context_, LongStatementLimits);
    return *connection_;
}

void SearchCounter::close()
{
    // Disarming comes first: the shared interrupt may outlive this connection, and must not keep a
    // handle to one already closed.
    interrupt_->disarm();
    connection_.reset();
}
