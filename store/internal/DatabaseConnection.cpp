#include "store/internal/DatabaseConnection.h"

#include "base/ProgramContext.h"
#include "store/CompanyFolder.h"
#include "store/StoreError.h"
#include "store/internal/AnswerWatch.h"
#include "store/internal/EngineErrors.h"
#include "store/internal/ServerLink.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <mutex>

#include <sqlite3.h>

namespace {

std::atomic<quint64> connectionCounter {0};

QString uniqueName()
{
    return QStringLiteral("fphx-%1-%2")
        .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()))
        .arg(++connectionCounter);
}

QString errorText(const QSqlError& error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("数据库没有说明原因") : text;
}

// A SQLite statement whose step failed keeps its error until it is reset;
// Qt's driver would print it ("Unable to free statement") when the query goes.
void resetFailedStatement(const QSqlQuery& query)
{
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return;
    if (sqlite3_stmt* statement = *static_cast<sqlite3_stmt* const*>(handle.constData()))
        sqlite3_reset(statement);
}

// Kept on the driver of a database file opened only for reading because its
// folder cannot be written.
const char* const ReadOnlyFolderMark = "fphxReadOnlyFolder";

QString readOnlyFolderOf(const QSqlDriver* driver)
{
    return driver ? driver->property(ReadOnlyFolderMark).toString() : QString();
}

// SQLITE_READONLY, in any of its extended forms.
bool isWriteRefused(const QSqlError& error)
{
    bool number = false;
    const int code = error.nativeErrorCode().toInt(&number);
    return number && (code & 0xff) == 8;
}

// The error of a failed statement; a server that went away is named, and the
// error tells that what the statement did is unknown.
[[noreturn]] void fail(const QSqlError& error, const QSqlDriver* driver, const AnswerWatch* watch)
{
    if (watch && watch->expired()) {
        MarkSilent(driver);
        throw StoreUnreachableError(SilentServerText(driver));
    }
    if (const std::optional<QString> server = LostServer(driver, error))
        throw StoreUnreachableError(LostConnectionText(*server, error.nativeErrorCode()));
    if (const QString folder = readOnlyFolderOf(driver); !folder.isEmpty() && isWriteRefused(error))
        throw StoreUnreachableError(QStringLiteral("文件夹“%1”不能写入（没有写入权限或只读），数据库只能查询")
                                        .arg(QDir::toNativeSeparators(folder)));
    throw StoreError(EngineErrorText(error, driver));
}

// Runs one exchange with the server under a watch on its answer, unless the
// answer is in memory already; throws the exchange's error when it fails.
template <typename Run, typename LastError>
void exchange(const QSqlDriver* driver, Run run, LastError lastError, bool awaitsServer = true)
{
    const std::unique_ptr<AnswerWatch> watch = awaitsServer ? WatchAnswer(driver) : nullptr;
    if (!run())
        fail(lastError(), driver, watch.get());
}

// Qt's server driver frees a statement that failed inside a transaction
// with DEALLOCATE, which the aborted transaction refuses; the driver then
// prints "Unable to free statement" on stderr. The statement's error has
// reached the operator already and the connection goes on: the line is
// noise, so it is dropped and every other message passes on.
QtMessageHandler driverNoiseNext = nullptr;

void dropDriverNoise(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("Unable to free statement")))
        return;
    if (driverNoiseNext)
        driverNoiseNext(type, context, message);
}

void silenceDriverNoise()
{
    static std::once_flag installed;
    std::call_once(installed, [] { driverNoiseNext = qInstallMessageHandler(dropDriverNoise); });
}

// libpq's connection options for every server connection: a connection that
// cannot be made ends after connect_timeout; the keepalives and the TCP user
// time-out notice a network path that went dead (on TCP only: a socket folder
// has no network to lose).
QString serverOptions(const StoreSettings& server, const ServerTimeLimits& limits)
{
    return QStringLiteral("connect_timeout=5;sslmode=%1;application_name=Fphx;keepalives=1;keepalives_idle=5;"
                          "keepalives_interval=2;keepalives_count=2;tcp_user_timeout=9000;"
                          "options='-c statement_timeout=%2'")
        .arg(server.sslMode)
        .arg(limits.statement.count());
}

}  // namespace

DatabaseConnection::DatabaseConnection(const ProgramContext& context, const ServerTimeLimits& limits)
    : name_(uniqueName())
{
    if (!context.store.onServer()) {
        open(context.databasePath(), FileAccess::ReadWrite);
        return;
    }
    const QString schema = CompanySchemaName(context.taxNumber);
    openServer(context.store, limits);
    try {
        execute(QStringLiteral("SET search_path TO ") + schema);
    } catch (...) {
        close();
        throw;
    }
}

DatabaseConnection::DatabaseConnection(const StoreSettings& server, const ServerTimeLimits& limits)
    : name_(uniqueName())
{
    openServer(server, limits);
}

void DatabaseConnection::openServer(const StoreSettings& server, const ServerTimeLimits& limits)
{
    onServer_ = true;
    silenceDriverNoise();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setDatabaseName(server.databaseName);
    db.setUserName(server.user);
    db.setPassword(server.password);
    db.setConnectOptions(serverOptions(server, limits));
    if (db.open()) {
        SetAnswerLimit(db.driver(), limits.answer);
        SetEngineSite(db.driver(), {true, server.serverText()});
        return;
    }
    // The message names the server but never the password.
    const QString message = errorText(db.lastError());
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
    throw StoreUnreachableError(ConnectFailureText(server.serverText(), message));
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
    const QFileInfo file(databasePath);
    const QString folder = file.absolutePath();
    const bool folderWritable = QFileInfo(folder).isWritable();
    QString readOnlyFolder;
    // In a folder this process cannot write, SQLite could create neither a
    // journal nor the write-ahead log: the database is only read, and a write
    // names the folder.
    if (access == FileAccess::ReadWrite && (!folderWritable || (file.exists() && !file.isWritable())))
        access = FileAccess::ReadOnly, readOnlyFolder = folder;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    // A URI with mode=rw never creates a missing file: a missing database is an error.
    QString uri = QUrl::fromLocalFile(databasePath).toString(QUrl::FullyEncoded);
    static const char* const modes[] = {"?mode=rw", "?mode=rwc", "?mode=ro"};
    uri += QLatin1String(modes[int(access)]);
    // Without a write-ahead log beside it, nobody writes the file; its
    // readers could not create the log's index in that folder either.
    if (access == FileAccess::ReadOnly && !folderWritable && !QFileInfo::exists(databasePath + QStringLiteral("-wal")))
        uri += QStringLiteral("&immutable=1");
    db.setDatabaseName(uri);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=10000"));
    const EngineSite site {false, QDir::toNativeSeparators(databasePath)};
    if (!db.open()) {
        const QString message = EngineErrorText(site, db.lastError().nativeErrorCode(), errorText(db.lastError()));
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        throw StoreUnreachableError(message);
    }
    SetEngineSite(db.driver(), site);
    if (!readOnlyFolder.isEmpty())
        db.driver()->setProperty(ReadOnlyFolderMark, readOnlyFolder);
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
    exchange(
        query.driver(), [&] { return query.prepare(statement); }, [&] { return query.lastError(); });
    return query;
}

void DatabaseConnection::exec(QSqlQuery& query, const QVariantList& values)
{
    for (qsizetype i = 0; i < values.size(); ++i) {
        // The server's driver writes values into the statement's text, where a NUL would end it.
        if (values[i].typeId() == QMetaType::QString && values[i].toString().contains(QChar(0)))
            throw StoreError(QStringLiteral("文本中含有空字符（NUL），不能用于数据库"));
        query.bindValue(int(i), values[i]);
    }
    exchange(
        query.driver(), [&] { return query.exec() || (resetFailedStatement(query), false); },
        [&] { return query.lastError(); });
}

bool DatabaseConnection::next(QSqlQuery& query)
{
    bool found = false;
    exchange(
        query.driver(),
        [&] { return (found = query.next()) || !query.lastError().isValid() || (resetFailedStatement(query), false); },
        [&] { return query.lastError(); }, AwaitsServer(query.driver()));
    return found;
}

void DatabaseConnection::begin() const
{
    QSqlDatabase db = database();
    exchange(
        db.driver(), [&] { return db.transaction(); }, [&] { return db.lastError(); });
}

void DatabaseConnection::commit() const
{
    QSqlDatabase db = database();
    const std::unique_ptr<AnswerWatch> watch = WatchAnswer(db.driver());
    if (db.commit())
        return;
    const QSqlError error = db.lastError();
    // A connection that ended has nothing left to roll back.
    if (!(watch && watch->expired()) && !LostServer(db.driver(), error))
        db.rollback();
    fail(error, db.driver(), watch.get());
}

void DatabaseConnection::rollback() const
{
    QSqlDatabase db = database();
    exchange(
        db.driver(), [&] { return db.rollback(); }, [&] { return db.lastError(); });
}

bool DatabaseConnection::isLost() const
{
    return LostServer(database().driver()).has_value();
}

bool DatabaseConnection::isSilent() const
{
    return IsSilent(database().driver());
}

bool DatabaseConnection::hasMoved() const
{
    if (onServer_)
        return false;
    const QVariant handle = database().driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
    int moved = 0;
    return db && sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
}

void DatabaseConnection::execute(const QString& statement) const
{
    QSqlQuery query(database());
    exchange(
        query.driver(), [&] { return query.exec(statement) || (resetFailedStatement(query), false); },
        [&] { return query.lastError(); });
}

void DatabaseConnection::throwError(const QSqlError& error, const AnswerWatch* watch) const
{
    fail(error, database().driver(), watch);
}
