/*
 * Copies one file's rows to the server in a single transaction and records the file's digest with
 * them, so a later writer for the same file finds the record. The constructor takes the lock and
 * then looks for the digest. Call write() and finish() only while carriedBefore() is false, since
 * otherwise rows_ is null. Without a completed finish(), the destructor rolls everything back.
 */
#include "store/internal/ServerHistory.h"

#include "store/Reimbursements.h"
#include "store/StoreError.h"

namespace {

const QString HistoryTable = QStringLiteral("旧数据库迁移");

bool hasHistoryTable(const DatabaseConnection& connection)
{
    QSqlQuery exists =
        connection.run(QStringLiteral("SELECT to_regclass(CAST(? AS text)) IS NOT NULL"), {HistoryTable});
    return DatabaseConnection::next(exists) && exists.value(0).toBool();
}

bool holds(const DatabaseConnection& connection, const QString& digest)
{
    // Selecting from a table that does not exist would fail, and inside the writer's transaction
    // that failure would abort it.
    if (!hasHistoryTable(connection))
        return false;
    QSqlQuery found = connection.run(
        QStringLiteral("SELECT 1 FROM ") + HistoryTable + QStringLiteral(" WHERE 文件摘要 = ?"), {digest});
    return DatabaseConnection::next(found);
}

}  // namespace

bool ServerHoldsHistory(const ProgramContext& context, const QString& fileDigest)
{
    return holds(DatabaseConnection(context), fileDigest);
}

ServerHistoryWriter::ServerHistoryWriter(const ProgramContext& context, const QString& fileDigest)
    : digest_(fileDigest), connection_(context)
{
    connection_.begin();
    connection_.run(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('fphx 发票报销 provisioning'))"));
    // Looked up only once the lock is held, so a record committed during the wait is found.
    carriedBefore_ = holds(connection_, digest_);
    if (!carriedBefore_)
        rows_ = std::make_unique<ServerRowWriter>(connection_);
}

ServerHistoryWriter::~ServerHistoryWriter()
{
    rows_.reset();
    // Also runs when the file was carried before; the rollback then just ends the transaction and
    // frees the lock.
    if (!finished_)
        connection_.database().rollback();
}

void ServerHistoryWriter::write(const CopiedRow& row)
{
    rows_->write(row);
}

qint64 ServerHistoryWriter::finish(const QString& fileName)
{
    const qint64 added = rows_->flush();
    if (!hasHistoryTable(connection_)) {
        connection_.execute(QStringLiteral("SET LOCAL client_min_messages = warning"));
        connection_.execute(QStringLiteral("CREATE TABLE ") + HistoryTable +
            QStringLiteral(" (文件摘要 text PRIMARY KEY, 文件 text NOT NULL, 迁移时间 text NOT NULL, "
                           "迁移条数 bigint NOT NULL)"));
    }
    connection_.run(QStringLiteral("INSERT INTO ") + HistoryTable + QStringLiteral(" VALUES (?, ?, ?, ?)"),
        {digest_, fileName, ReimbursementTimeNow(), added});
    connection_.commit();
    finished_ = true;
    return added;
}
