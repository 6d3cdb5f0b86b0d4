#pragma once
#include "store/ServerTimeLimits.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

class AnswerWatch;
class QSqlError;
struct ProgramContext;
struct StoreSettings;

// The one way to reach the company database: a fresh connection for each
// operation (or for the lifetime of a window), under a name of its own, closed
// and removed when the object goes. Errors travel as StoreError; a database
// that does not open, or a server connection that went away, as
// StoreUnreachableError naming the file or the server.
class DatabaseConnection {
public:
    // The company database of the context: its SQLite file, or its schema on
    // the server that the context's store settings name.
    explicit DatabaseConnection(const ProgramContext& context, const ServerTimeLimits& limits = LongStatementLimits);
    // The server's database with no company schema chosen (provisioning).
    explicit DatabaseConnection(const StoreSettings& server, const ServerTimeLimits& limits = LongStatementLimits);
    // How a database file named by the caller is opened: an existing file for
    // reading and writing, a file created when missing, or an existing file
    // only read (a backup, another store being copied), left as it is.
    enum class FileAccess { ReadWrite, Create, ReadOnly };
    // A database file named by the caller (the template, benchmarks, copies).
    // A file in a folder that this process cannot write is only read (its
    // company database too); a write then throws StoreUnreachableError
    // naming the folder.
    explicit DatabaseConnection(const QString& databasePath, FileAccess access = FileAccess::ReadWrite);
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    QSqlDatabase database() const;
    const QString& name() const { return name_; }
    bool onServer() const { return onServer_; }

    // Prepares and runs a statement with its values bound in order; throws on failure.
    QSqlQuery run(const QString& statement, const QVariantList& values = {}) const;
    // Prepares a statement to be run many times with exec; throws on failure.
    QSqlQuery prepare(const QString& statement) const;
    // Runs a prepared statement with its values bound in order; throws on failure.
    static void exec(QSqlQuery& query, const QVariantList& values);
    // Steps to the next row: false after the last one; throws when the read
    // failed, so a damaged table is never a short result.
    static bool next(QSqlQuery& query);
    // Begins a transaction; throws on failure.
    void begin() const;
    // Commits the open transaction; on failure rolls it back and throws.
    void commit() const;
    // Rolls the open transaction back; throws on failure.
    void rollback() const;
    // Whether the server has dropped this connection (never for a file).
    bool isLost() const;
    // Whether the server stopped answering on this connection: a new one
    // would wait as long again.
    bool isSilent() const;
    // Whether the database file was deleted, moved or replaced since this
    // connection opened it (never on a server): the connection would go on
    // with a file nobody else sees.
    bool hasMoved() const;
    // Runs a statement without values and with no result (pragmas, schema).
    void execute(const QString& statement) const;
    // Throws the error of an exchange made with the engine's own interface
    // (RowStream) as the calls above throw theirs; the watch, when there was
    // one, tells whether the server stopped answering.
    [[noreturn]] void throwError(const QSqlError& error, const AnswerWatch* watch = nullptr) const;

private:
    void open(const QString& databasePath, FileAccess access);
    void openServer(const StoreSettings& server, const ServerTimeLimits& limits);
    void close();
    QString name_;
    bool onServer_ = false;
};
