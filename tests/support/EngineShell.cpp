/*
 * Opens a Qt SQL connection of its own for each shell and turns Qt's error values into
 * EngineShellError. The constructors choose file or server, and both ways end in open(). The shell
 * keeps just the connection's name and fetches a handle from Qt's registry for each use. Queries
 * handed out by run() depend on that connection, so they must be gone before the shell is.
 */
#include "tests/support/EngineShell.h"

#include "base/ProgramContext.h"

#include <QAtomicInt>
#include <QSqlError>

namespace {

// Qt replaces a connection when another is added under its name, so two living shells must never
// share one. The counter is atomic so that shells made in different threads get different names
// too.
QString uniqueName()
{
    static QAtomicInt next;
    return QStringLiteral("engine-shell-%1").arg(next.fetchAndAddRelaxed(1));
}

[[noreturn]] void fail(const QSqlError& error)
{
    throw EngineShellError(error.text().toStdString());
}

// Quotes are needed because a tax number may begin with a digit, and they keep capital letters as
// they are. A quote inside is doubled: a"b becomes "a""b".
QString quotedIdentifier(QString name)
{
    return u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

}  // namespace

EngineShell::EngineShell(const ProgramContext& context) : name_(uniqueName()), onServer_(context.store.onServer())
{
    if (!onServer_) {
        openFile(context.databasePath(), Access::ReadWrite);
        return;
    }
    openServer(context.store);
    // Lets statements name tables without a schema, so the same text works on the file and on the
    // server.
    execute(QStringLiteral("SET search_path TO ") + quotedIdentifier(context.taxNumber));
}

EngineShell::EngineShell(const StoreSettings& server) : name_(uniqueName()), onServer_(true)
{
    openServer(server);
}

EngineShell::EngineShell(const QString& databasePath, Access access) : name_(uniqueName())
{
    openFile(databasePath, access);
}

void EngineShell::openFile(const QString& databasePath, Access access)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db.setDatabaseName(databasePath);
    // Waits up to 10 seconds for another connection's lock before a statement fails as busy.
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000");
    if (access == Access::ReadOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    open(db);
}

void EngineShell::openServer(const StoreSettings& server)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setDatabaseName(server.databaseName);
    db.setUserName(server.user);
    db.setPassword(server.password);
    db.setConnectOptions(QStringLiteral("sslmode=") + server.sslMode);
    open(db);
}

// A constructor that throws gets no destructor call, so the failed connection is removed here. The
// error is copied first, and the caller's handle is emptied through the reference because Qt wants
// no handle left when a connection is removed.
void EngineShell::open(QSqlDatabase& db) const
{
    if (db.open())
        return;
    const QSqlError error = db.lastError();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
    fail(error);
}

// The inner block ends the handle's life before removeDatabase; false keeps Qt from opening a
// closed connection just to close it.
EngineShell::~EngineShell()
{
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

QSqlDatabase EngineShell::database() const
{
    return QSqlDatabase::database(name_, false);
}

// The statement is prepared, so it must be of a kind the engine can prepare; execute() sends the
// rest, such as SET and ANALYZE on PostgreSQL.
QSqlQuery EngineShell::run(const QString& statement, const QVariantList& values) const
{
    QSqlQuery query(database());
    if (!query.prepare(statement))
        fail(query.lastError());
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        fail(query.lastError());
    return query;
}

void EngineShell::execute(const QString& statement) const
{
    QSqlQuery query(database());
    if (!query.exec(statement))
        fail(query.lastError());
}

// A NULL in the row comes back as a valid but null value, which tells it apart from no row at all.
QVariant EngineShell::value(const QString& statement, const QVariantList& values) const
{
    QSqlQuery query = run(statement, values);
    return next(query) ? query.value(0) : QVariant();
}

// Qt returns false both at the end and on a failed read; just the error tells them apart. Without
// this check a damaged table would look like a short one.
bool EngineShell::next(QSqlQuery& query)
{
    if (query.next())
        return true;
    if (query.lastError().isValid())
        fail(query.lastError());
    return false;
}
