#include "store/StoreCopy.h"

#include "base/ProgramContext.h"
#include "store/CompanyFolder.h"
#include "store/internal/DatabaseConnection.h"
#include "store/internal/EngineErrors.h"
#include "store/internal/ReimbursementStatements.h"
#include "store/internal/RowCopy.h"
#include "store/internal/RowStream.h"
#include "store/internal/ServerSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QTemporaryFile>
#include <QUrl>

#include <sqlite3.h>

#include <memory>
#include <optional>

namespace {

// The trigger that keeps 发票报销_数量 as rows are deleted (schema.sql).
const QString CounterDeleteTrigger = QStringLiteral("发票报销_删除");

// 1 MiB a step with SQLite's usual pages.
constexpr int PagesPerStep = 256;
constexpr qint64 RowsPerBatch = 5000;
// Each of the move's transactions is one COPY and one INSERT … SELECT.
constexpr qint64 RowsPerServerBatch = 250000;

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// A new file beside the target that a copy is written into; renamed to the
// target when complete, removed otherwise.
class PartialFile {
public:
    explicit PartialFile(const QString& target) : target_(QFileInfo(target).absoluteFilePath())
    {
        if (QFileInfo::exists(target_) || QFileInfo(target_).isSymLink())
            throw StoreError(QStringLiteral("备份文件 %1 已存在，不会覆盖").arg(shown(target_)));
        QTemporaryFile file(target_ + QStringLiteral(".XXXXXX.part"));
        file.setAutoRemove(false);
        if (!file.open())
            throw StoreError(QStringLiteral("无法建立备份文件 %1：%2").arg(shown(target_), file.errorString()));
        path_ = file.fileName();
    }
    ~PartialFile()
    {
        if (committed_)
            return;
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(path_ + QLatin1String(suffix));
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    const QString& path() const { return path_; }
    void commit()
    {
        // rename never replaces a file that appeared meanwhile.
        if (QFileInfo::exists(target_) || !QFile::rename(path_, target_))
            throw StoreError(
                QStringLiteral("无法建立备份文件 %1：%2")
                    .arg(shown(target_),
                        QFileInfo::exists(target_) ? QStringLiteral("文件已存在") : QStringLiteral("无法改名")));
        committed_ = true;
    }

private:
    QString target_;
    QString path_;
    bool committed_ = false;
};

sqlite3* sqliteHandle(const DatabaseConnection& connection)
{
    const QVariant handle = connection.database().driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw StoreError(QStringLiteral("not a SQLite connection"));
    return *static_cast<sqlite3* const*>(handle.constData());
}

// A SQLite file as written by the copy: one file, no journal beside it.
void closeAsOneFile(const DatabaseConnection& connection)
{
    QSqlQuery mode = connection.run(QStringLiteral("PRAGMA journal_mode=DELETE"));
    if (!DatabaseConnection::next(mode) || mode.value(0).toString() != QLatin1String("delete"))
        throw StoreError(QStringLiteral("cannot leave WAL mode"));
}

QString sqliteError(sqlite3* database, const QString& path)
{
    return EngineErrorText({false, shown(path)}, QString::number(sqlite3_extended_errcode(database)),
        QString::fromUtf8(sqlite3_errmsg(database)));
}

void backupSqlite(const ProgramContext& context, const QString& partial, const CopyProgress& progress)
{
    const DatabaseConnection source(context);
    // One read transaction over every step: the copy is one moment of the
    // store and never starts over, while desks keep writing (WAL).
    source.begin();
    source.run(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    const DatabaseConnection destination(partial, DatabaseConnection::FileAccess::Create);
    // Into the file itself: a write-ahead log would hold every page once more
    // until the copy is checkpointed. A copy that fails is removed whole.
    destination.execute(QStringLiteral("PRAGMA journal_mode=OFF"));
    sqlite3* to = sqliteHandle(destination);
    // Finished however the steps end, a progress report that throws included.
    std::unique_ptr<sqlite3_backup, int (*)(sqlite3_backup*)> backup(
        sqlite3_backup_init(to, "main", sqliteHandle(source), "main"), sqlite3_backup_finish);
    if (!backup)
        throw StoreError(sqliteError(to, partial));
    int status = SQLITE_OK;
    do {
        status = sqlite3_backup_step(backup.get(), PagesPerStep);
        if (progress)
            progress(sqlite3_backup_pagecount(backup.get()) - sqlite3_backup_remaining(backup.get()),
                sqlite3_backup_pagecount(backup.get()));
        if (status == SQLITE_BUSY || status == SQLITE_LOCKED)
            sqlite3_sleep(10);
    } while (status == SQLITE_OK || status == SQLITE_BUSY || status == SQLITE_LOCKED);
    backup.reset();  // finished: the destination is free again, its error set
    if (status != SQLITE_DONE)
        throw StoreError(sqliteError(to, partial));
    source.database().rollback();
    closeAsOneFile(destination);
}

void backupServer(const ProgramContext& context, const QString& partial, const CopyProgress& progress)
{
    const DatabaseConnection source(context);
    // Every row as one moment of the store saw it.
    source.execute(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    const qint64 total = CountRows(source);
    CreateDatabase(partial);
    const DatabaseConnection destination(partial);
    // Into the file itself, with the indexes' pages kept in memory: a
    // write-ahead log would take every page spilled from a small cache again
    // and again. A copy that fails is removed whole.
    destination.execute(QStringLiteral("PRAGMA journal_mode=OFF"));
    destination.execute(QStringLiteral("PRAGMA cache_size=-65536"));
    destination.begin();
    {
        SqliteRowWriter writer(destination);
        RowStream rows(source, SelectRows(source));
        CopiedRow row;
        qint64 done = 0;
        while (NextRow(rows, row)) {
            writer.write(row);
            if (++done % RowsPerBatch == 0 && progress)
                progress(done, total);
        }
        writer.flush();
    }
    destination.commit();
    source.execute(QStringLiteral("COMMIT"));
    closeAsOneFile(destination);
    if (progress)
        progress(total, total);
}

// Inside the restore's transaction: a store holding rows is refused unless
// they are to be replaced, and then they go.
void clearForRestore(const DatabaseConnection& target, bool replace)
{
    const qint64 stored = CountRows(target);
    if (stored == 0)
        return;
    if (!replace)
        throw StoreNotEmptyError(
            QStringLiteral("数据库中已有 %1 条报销记录，未恢复：只有要求替换时才以备份替换现有记录").arg(stored));
    if (target.onServer()) {
        target.execute(QStringLiteral("TRUNCATE 发票报销"));
        return;
    }
    // SQLite empties a table at once only when no trigger watches its
    // deletions: the counter's trigger is set aside while the rows go and the
    // counter is set, then made again from its own text, all in the restore's
    // transaction. Any other trigger stays and sees every row go.
    QSqlQuery triggerText = target.run(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"), {CounterDeleteTrigger});
    const std::optional<QString> counterTrigger =
        DatabaseConnection::next(triggerText) ? std::optional(triggerText.value(0).toString()) : std::nullopt;
    triggerText = QSqlQuery();
    if (counterTrigger)
        target.execute(QStringLiteral("DROP TRIGGER \"%1\"").arg(CounterDeleteTrigger));
    target.execute(QStringLiteral("DELETE FROM 发票报销"));
    if (counterTrigger) {
        target.execute(QStringLiteral("UPDATE 发票报销_数量 SET 数量 = 0"));
        target.execute(*counterTrigger);
    }
}

void beginRestore(const DatabaseConnection& target)
{
    if (!target.onServer()) {
        target.execute(QStringLiteral("BEGIN IMMEDIATE"));
        return;
    }
    target.begin();
    target.execute(QStringLiteral("LOCK TABLE 发票报销 IN ACCESS EXCLUSIVE MODE"));
}

// Rows whose keys the key rule makes one are one invoice: the earliest is kept.
qint64 restoreRows(RowStream& rows, const DatabaseConnection& target, qint64 total, const CopyProgress& progress)
{
    CopiedRow row;
    qint64 done = 0, restored = 0;
    if (!target.onServer()) {
        SqliteRowWriter writer(target);
        while (NextRow(rows, row)) {
            NormalizeKey(row);
            restored += writer.write(row);
            if (++done % RowsPerBatch == 0 && progress)
                progress(done, total);
        }
        return restored + writer.flush();
    }
    ServerRowWriter writer(target);
    while (NextRow(rows, row)) {
        NormalizeKey(row);
        writer.write(row);
        if (++done % RowsPerBatch == 0) {
            writer.send();
            if (progress)
                progress(done, total);
        }
    }
    return writer.flush();
}

}  // namespace

void BackupStore(const ProgramContext& context, const QString& path, const CopyProgress& progress)
{
    PartialFile file(path);
    if (context.store.onServer())
        backupServer(context, file.path(), progress);
    else
        backupSqlite(context, file.path(), progress);
    file.commit();
}

qint64 RestoreStore(const ProgramContext& context, const QString& path, bool replace, const CopyProgress& progress)
{
    const std::unique_ptr<DatabaseConnection> source = OpenStoreFile(path);
    // The source's snapshot (a read lock on a backup file) stands until the end.
    source->begin();
    const bool keysAsStored = CheckSourceKeys(*source, path);
    const qint64 total = CountRows(*source);
    const DatabaseConnection target(context);
    // Into a SQLite store, a file whose keys need nothing of the key rule is
    // copied by SQLite itself, in one statement.
    const bool inOneStatement = keysAsStored && !target.onServer();
    if (inOneStatement)
        target.run(QStringLiteral("ATTACH DATABASE ? AS 备份"),
            {QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
                QStringLiteral("?mode=ro")});
    // Desks wait while the store is replaced.
    qint64 restored = 0;
    try {
        beginRestore(target);
        clearForRestore(target, replace);
        if (inOneStatement) {
            restored = CopyAttachedRows(target, QStringLiteral("备份"));
        } else {
            RowStream rows(*source, SelectRows(*source, RowOrder::EarliestFirst));
            restored = restoreRows(rows, target, total, progress);
        }
        target.commit();
    } catch (...) {
        target.database().rollback();
        throw;
    }
    if (progress)
        progress(total, total);
    return restored;
}

MigrationResult MigrateToServer(
    const QString& sqlitePath, const ProgramContext& serverContext, const CopyProgress& progress)
{
    if (!serverContext.store.onServer())
        throw StoreError(QStringLiteral("迁移的目标须是 PostgreSQL 服务器（config.ini [数据库] Type=postgresql）"));
    const std::unique_ptr<DatabaseConnection> source = OpenStoreFile(sqlitePath);
    // One snapshot of the source, however long the move takes.
    source->begin();
    // Nothing of a file holding a key that is no invoice's goes onto the server.
    CheckSourceKeys(*source, sqlitePath);
    MigrationResult result;
    result.sourceRows = CountRows(*source);
    ProvisionServerSchema(serverContext);
    const DatabaseConnection server(serverContext);
    ServerRowWriter writer(server, ServerRowWriter::Transactions::OwnBatches);
    const auto commitBatch = [&] {
        result.inserted += writer.finishCommit();
        writer.flushAndCommit();
    };
    // Earliest first, so that of rows the key rule makes one the first reimbursed is kept.
    RowStream rows(*source, SelectRows(*source, RowOrder::EarliestFirst));
    CopiedRow row;
    qint64 done = 0;
    while (NextRow(rows, row)) {
        NormalizeKey(row);
        writer.write(row);
        if (++done % RowsPerServerBatch == 0) {
            commitBatch();
            if (progress)
                progress(done, result.sourceRows);
        }
    }
    commitBatch();
    result.inserted += writer.finishCommit();
    result.alreadyPresent = done - result.inserted;
    result.missing = writer.missingKeys();
    result.serverRows = CountRows(server);
    if (progress)
        progress(result.sourceRows, result.sourceRows);
    return result;
}

QString CountFileRecords(const QString& databasePath)
{
    return CountRecords(DatabaseConnection(databasePath, DatabaseConnection::FileAccess::ReadOnly));
}
