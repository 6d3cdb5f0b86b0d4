#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <stdexcept>

struct ProgramContext;
struct StoreSettings;

// A statement the engine refused, with the engine's message.
class EngineShellError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The engine's own client on a company store, as an administrator reaches it
// with sqlite3 or psql, beside the program rather than through it: for what no
// door of the program does (reading rows back exactly as stored, seeding many
// rows at once, holding a lock, damaging a table or a trigger). Failures throw
// EngineShellError.
class EngineShell {
public:
    // The company store of the context: its SQLite file, or its schema on the server.
    explicit EngineShell(const ProgramContext& context);
    // The server's database with no company schema chosen.
    explicit EngineShell(const StoreSettings& server);
    enum class Access { ReadWrite, ReadOnly };
    // A SQLite file.
    explicit EngineShell(const QString& databasePath, Access access = Access::ReadWrite);
    ~EngineShell();
    EngineShell(const EngineShell&) = delete;
    EngineShell& operator=(const EngineShell&) = delete;

    bool onServer() const { return onServer_; }
    QSqlDatabase database() const;
    // Runs a statement with its values bound in order.
    QSqlQuery run(const QString& statement, const QVariantList& values = {}) const;
    // Runs a statement with no values and no rows (pragmas, locks, triggers).
    void execute(const QString& statement) const;
    // The first column of the first row; an invalid value when there is none.
    QVariant value(const QString& statement, const QVariantList& values = {}) const;
    // Steps to the next row: false after the last one; throws when the read failed.
    static bool next(QSqlQuery& query);

private:
    void openFile(const QString& databasePath, Access access);
    void openServer(const StoreSettings& server);
    void open(QSqlDatabase& db) const;
    QString name_;
    bool onServer_ = false;
};
