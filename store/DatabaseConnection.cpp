#include "store/DatabaseConnection.h"

#include "base/ProgramContext.h"
#include "store/ServerLink.h"
#include "store/StoreError.h"
#include "store/StoreMessages.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <QUrl>

#include <atomic>

namespace {

std::atomic<quint64> connectionCounter{0};

QString uniqueName()
{
    return QStringLiteral("fphx-%1-%2")
        .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()))
        .arg(++connectionCounter);
}

QString errorText(const QSqlError& error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("unknown database error") : StoreMessage(text);
}

// The error of a failed statement; a server that went away is named, and the
// error tells that what the statement did is unknown.
[[noreturn]] void fail(const QSqlError& error, const QSqlDriver* driver)
{
    if (const std::optional<QString> server = LostServer(driver))
        throw StoreUnreachableError(
            QStringLiteral("与数据库服务器 %1 的连接已断开：%2").arg(*server, errorText(error).trimmed()));
    throw StoreError(errorText(error));
}

}  // namespace

DatabaseConnection::DatabaseConnection(const ProgramContext& context) : name_(uniqueName())
{
    if (!context.store.onServer()) {
        open(context.databasePath(), FileAccess::ReadWrite);
        return;
    }
    const QString schema = CompanySchemaName(context.taxNumber);
    openServer(context.store);
    try {
        execute(QStringLiteral("SET search_path TO ") + schema);
    } catch (...) {
        close();
        throw;
    }
}

DatabaseConnection::DatabaseConnection(const StoreSettings& server) : name_(uniqueName())
{
    openServer(server);
}

void DatabaseConnection::openServer(const StoreSettings& server)
{
    onServer_ = true;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setDatabaseName(server.databaseName);
    db.setUserName(server.user);
    db.setPassword(server.password);
    // A server that does not answer is reported within seconds, not waited for.
    db.setConnectOptions(QStringLiteral("connect_timeout=5;sslmode=") + server.sslMode
                         + QStringLiteral(";application_name=Fphx"));
    if (db.open())
        return;
    // The message names the server but never the password.
    const QString message = errorText(db.lastError());
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
    throw StoreUnreachableError(QStringLiteral("无法连接数据库服务器 %1：%2").arg(server.serverText(), message.trimmed()));
}

void DatabaseConnection::close()
{
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

QString CompanySchemaName(const QString& taxNumber)
{
    static const QRegularExpression lettersAndDigits(QStringLiteral("^[A-Za-z0-9]+$"));
    if (!lettersAndDigits.match(taxNumber).hasMatch())
        throw StoreError(QStringLiteral("税号“%1”只能包含字母和数字").arg(taxNumber));
    return u'"' + taxNumber + u'"';
}

DatabaseConnection::DatabaseConnection(const QString& databasePath, FileAccess access) : name_(uniqueName())
{
    open(databasePath, access);
}

void DatabaseConnection::open(const QString& databasePath, FileAccess access)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    // A URI with mode=rw never creates a missing file: a missing database is an error.
    QString uri = QUrl::fromLocalFile(databasePath).toString(QUrl::FullyEncoded);
    static const char* const modes[] = {"?mode=rw", "?mode=rwc", "?mode=ro"};
    uri += QLatin1String(modes[int(access)]);
    db.setDatabaseName(uri);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open()) {
        const QString message = errorText(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        throw StoreUnreachableError(message + QStringLiteral(" (") + databasePath + u')');
    }
    // A file only read keeps its journal mode: nothing is written to it.
    if (access == FileAccess::ReadOnly)
        return;
    try {
        execute(QStringLiteral("PRAGMA journal_mode=WAL"));
        execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
        execute(QStringLiteral("PRAGMA foreign_keys=ON"));
    } catch (const StoreError& error) {
        // A file that is no database does not open either.
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        throw StoreUnreachableError(error.message());
    }
}

DatabaseConnection::~DatabaseConnection()
{
    close();
}

QSqlDatabase DatabaseConnection::database() const
{
    return QSqlDatabase::database(name_, false);
}

QSqlQuery DatabaseConnection::run(const QString& statement, const QVariantList& values) const
{
    QSqlQuery query = prepare(statement);
    exec(query, values);
    return query;
}

QSqlQuery DatabaseConnection::prepare(const QString& statement) const
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        fail(query.lastError(), query.driver());
    return query;
}

void DatabaseConnection::exec(QSqlQuery& query, const QVariantList& values)
{
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values[i]);
    if (!query.exec())
        fail(query.lastError(), query.driver());
}

bool DatabaseConnection::next(QSqlQuery& query)
{
    if (query.next())
        return true;
    if (query.lastError().isValid())
        fail(query.lastError(), query.driver());
    return false;
}

void DatabaseConnection::begin() const
{
    QSqlDatabase db = database();
    if (!db.transaction())
        fail(db.lastError(), db.driver());
}

void DatabaseConnection::commit() const
{
    QSqlDatabase db = database();
    if (db.commit())
        return;
    const QSqlError error = db.lastError();
    if (!isLost())
        db.rollback();
    fail(error, db.driver());
}

bool DatabaseConnection::isLost() const
{
    return LostServer(database().driver()).has_value();
}

void DatabaseConnection::execute(const QString& statement) const
{
    QSqlQuery query(database());
    if (!query.exec(statement))
        fail(query.lastError(), query.driver());
}
