#include "store/ServerLink.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>

std::optional<QString> LostServer(const QSqlDriver* driver)
{
    if (!driver)
        return std::nullopt;
    // The PostgreSQL driver's handle is the libpq connection; libpq marks it
    // bad once a read or write found the server gone.
    const QVariant handle = driver->handle();
    // Qt names the type by libpq's struct tag.
    if (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0)
        return std::nullopt;
    PGconn* connection = *static_cast<PGconn* const*>(handle.constData());
    if (!connection || PQstatus(connection) != CONNECTION_BAD)
        return std::nullopt;
    return QString::fromUtf8(PQhost(connection)) + u':' + QString::fromUtf8(PQport(connection));
}
