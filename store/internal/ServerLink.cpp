/*
 * Tracks whether a server connection still stands and how long its answers may take, keeping that
 * state as dynamic properties on the Qt driver. LostServer() combines libpq's own status with the
 * lost mark, which a session-ending SQLSTATE or MarkSilent() sets and nothing here clears. For a
 * driver that is not the server's, ServerConnection() gives null and the checks answer nothing or
 * false.
 */
#include "store/internal/ServerLink.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

#include <libpq-fe.h>

namespace {

// Marks kept on the driver of a server connection.
const char* const LostMark = "fphxLost";
const char* const SilentMark = "fphxSilent";
const char* const AnswerLimitMark = "fphxAnswerLimitMs";

QString serverText(PGconn* connection)
{
    return QString::fromUtf8(PQhost(connection)) + u':' + QString::fromUtf8(PQport(connection));
}

bool endsSession(const QString& state)
{
    // For example, 08006 ends the session, while 57014, a cancelled statement, matches nothing
    // here and leaves the connection unmarked.
    return state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") ||
        state == QLatin1String("57P02") || state == QLatin1String("57P03");
}

void mark(const QSqlDriver* driver, const char* name)
{
    const_cast<QSqlDriver*>(driver)->setProperty(name, true);
}

}  // namespace

PGconn* ServerConnection(const QSqlDriver* driver)
{
    if (!driver)
        return nullptr;
    // The PostgreSQL driver's handle is the libpq connection.
    const QVariant handle = driver->handle();
    // Qt names the type by libpq's struct tag.
    if (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0)
        return nullptr;
    // The variant stores the pointer itself, so constData() is the address of a PGconn*, read out
    // here.
    return *static_cast<PGconn* const*>(handle.constData());
}

std::optional<QString> LostServer(const QSqlDriver* driver)
{
    PGconn* connection = ServerConnection(driver);
    if (!connection)
        return std::nullopt;
    // libpq marks the connection bad once a read or write found the server gone.
    if (PQstatus(connection) != CONNECTION_BAD && !driver->property(LostMark).toBool())
        return std::nullopt;
    return serverText(connection);
}

std::optional<QString> LostServer(const QSqlDriver* driver, const QSqlError& error)
{
    return LostServer(driver, error.nativeErrorCode());
}

std::optional<QString> LostServer(const QSqlDriver* driver, const QString& state)
{
    // Marked before asking, because libpq may still report the connection as good after such an
    // error.
    if (ServerConnection(driver) && endsSession(state))
        mark(driver, LostMark);
    return LostServer(driver);
}

void SetAnswerLimit(QSqlDriver* driver, std::chrono::milliseconds limit)
{
    driver->setProperty(AnswerLimitMark, qint64(limit.count()));
}

std::chrono::milliseconds AnswerLimit(const QSqlDriver* driver)
{
    return std::chrono::milliseconds(driver->property(AnswerLimitMark).toLongLong());
}

std::unique_ptr<AnswerWatch> WatchAnswer(const QSqlDriver* driver)
{
    PGconn* connection = ServerConnection(driver);
    if (!connection)
        return nullptr;
    return std::make_unique<AnswerWatch>(PQsocket(connection), AnswerLimit(driver));
}

bool AwaitsServer(const QSqlDriver* driver)
{
    PGconn* connection = ServerConnection(driver);
    // libpq is busy until a whole result (a row, in the driver's row-by-row reading) is in memory.
    return connection && PQisBusy(connection);
}

void MarkSilent(const QSqlDriver* driver)
{
    if (!ServerConnection(driver))
        return;
    mark(driver, SilentMark);
    // LostServer() does not look at the silent mark, so a silent server needs this one too to
    // count as lost.
    mark(driver, LostMark);
}

bool IsSilent(const QSqlDriver* driver)
{
    return ServerConnection(driver) && driver->property(SilentMark).toBool();
}

int AnswerLimitSeconds(const QSqlDriver* driver)
{
    // Rounds up: 1500 ms gives 2499 / 1000 = 2, and 200 ms shows as 1, not 0.
    return int((AnswerLimit(driver).count() + 999) / 1000);
}

QString SilentServerText(const QSqlDriver* driver)
{
    // The address is filled in only once the connection counts as lost, so MarkSilent() has to
    // come first.
    return QStringLiteral("数据库服务器 %1 在 %2 秒内没有应答")
        .arg(LostServer(driver).value_or(QString()))
        .arg(AnswerLimitSeconds(driver));
}
