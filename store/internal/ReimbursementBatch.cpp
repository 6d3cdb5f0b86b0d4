/*
 * Gathers rows and stores them on flush(): in parts of at most MaxRows on a server, one at a time
 * elsewhere. A server part runs under a savepoint and returns the keys it stored, either from a
 * multi-row insert or, after sendByCopy(), from a temporary table it was copied into; comparing
 * these keys with the rows gives the flags. If a part is refused, its savepoint is undone and the
 * remaining rows go through recordOneByOne(), which finds the refused one. A lost connection ends
 * the flush at once.
 */
#include "store/internal/ReimbursementBatch.h"

#include "store/internal/DatabaseConnection.h"
#include "store/internal/ReimbursementStatements.h"
#include "store/internal/RowCopy.h"

#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {

using Key = std::pair<QString, QString>;

// The pg_temp schema makes the name mean the session's own table, even if a permanent one is
// called the same.
const QString CopyStaging = QStringLiteral("pg_temp.导入暂存");

// RETURNING lists the rows really inserted; those skipped by ON CONFLICT DO NOTHING are absent,
// which is how flush() tells them apart.
QString insertStatement(qsizetype rows)
{
    return InsertRowsStatement(ReimbursementInsertColumns, rows) + QStringLiteral(" RETURNING 发票代码, 发票号码");
}

// A failed statement aborts a transaction on the server; under a savepoint
// only the statement is undone, as on SQLite.
class Savepoint {
public:
    // Has no destructor to end the savepoint: the caller has to call release() or undo(), unless
    // the connection is lost.
    explicit Savepoint(const DatabaseConnection& connection) : connection_(connection)
    {
        if (connection_.onServer())
            connection_.execute(QStringLiteral("SAVEPOINT 批量记录"));
    }
    void release()
    {
        if (connection_.onServer())
            connection_.execute(QStringLiteral("RELEASE SAVEPOINT 批量记录"));
    }
    void undo()
    {
        // On a lost connection there is nothing to undo, as the server drops the open transaction
        // itself.
        if (connection_.onServer() && !connection_.isLost())
            connection_.execute(QStringLiteral("ROLLBACK TO SAVEPOINT 批量记录"));
    }

private:
    const DatabaseConnection& connection_;
};

// Runs the statement and reads the keys it returns; the statement is finished however it ends.
QList<Key> returnedKeys(QSqlQuery& query, const QVariantList& values)
{
    const auto finish = qScopeGuard([&query] { query.finish(); });
    DatabaseConnection::exec(query, values);
    QList<Key> stored;
    while (DatabaseConnection::next(query))
        stored.append({query.value(0).toString(), query.value(1).toString()});
    return stored;
}

}  // namespace

ReimbursementBatch::ReimbursementBatch(const DatabaseConnection& connection) : connection_(connection)
{
    // Holds for the session, beyond this object's life: prepared statements get one plan
    // independent of their values instead of being planned anew for the values of a run.
    if (connection_.onServer())
        connection_.execute(QStringLiteral("SET plan_cache_mode = force_generic_plan"));
}

void ReimbursementBatch::sendByCopy()
{
    if (!connection_.onServer())
        return;
    QSqlQuery allowed =
        connection_.run(QStringLiteral("SELECT has_database_privilege(current_database(), 'TEMPORARY')"));
    if (!DatabaseConnection::next(allowed) || !allowed.value(0).toBool())
        return;
    // 序号 keeps the rows' order, so that of rows sharing a key the first is stored.
    connection_.execute(QStringLiteral("CREATE TEMPORARY TABLE %1 (LIKE 发票报销, 序号 bigint) ON COMMIT DELETE ROWS")
                            .arg(CopyStaging));
    // Deleting and inserting in one statement leaves the temporary table empty for the next part
    // of the same transaction; ON COMMIT DELETE ROWS would clear it only at the end.
    move_ =
        connection_.prepare(QStringLiteral("WITH sent AS (DELETE FROM %1 RETURNING *) "
                                           "INSERT INTO 发票报销 (%2) SELECT %2 FROM sent ORDER BY 序号 "
                                           "ON CONFLICT (发票代码, 发票号码) DO NOTHING RETURNING 发票代码, 发票号码")
                                .arg(CopyStaging, ReimbursementInsertColumns));
    // Set last, so that an early return or a failure above leaves the batch on INSERT … VALUES.
    byCopy_ = true;
}

void ReimbursementBatch::add(const ReimbursementValues& values)
{
    rows_.append(values);
}

// Expects 1 to MaxRows rows: full_ has its number of tuples fixed when it is prepared. The
// reference to partial_ holds a new statement after the next short batch.
QSqlQuery& ReimbursementBatch::statementFor(qsizetype rows)
{
    // A full batch is prepared once; a shorter one (the last of an import) each time.
    if (rows < MaxRows)
        return partial_ = connection_.prepare(insertStatement(rows));
    if (!fullPrepared_)
        full_ = connection_.prepare(insertStatement(rows)), fullPrepared_ = true;
    return full_;
}

QList<bool> ReimbursementBatch::flush()
{
    // Whatever happens, the rows of this flush leave the batch: a failed flush
    // is not tried again by the next one.
    const QList<ReimbursementValues> rows = std::exchange(rows_, {});
    if (!connection_.onServer())
        return recordOneByOne(rows, {});
    QList<bool> inserted;
    // 2500 rows go as parts of 1000, 1000 and 500.
    for (qsizetype first = 0; first < rows.size(); first += MaxRows) {
        const qsizetype count = std::min(rows.size() - first, MaxRows);
        Savepoint savepoint(connection_);
        QSet<Key> stored;
        try {
            const QList<Key> keys = byCopy_ ? copyRows(rows, first, count) : insertRows(rows, first, count);
            stored = QSet<Key>(keys.cbegin(), keys.cend());
            savepoint.release();
        } catch (const StoreUnreachableError&) {
            throw;
        } catch (const StoreError&) {
            // Also reached when AppendValues refuses a value before anything was sent. Earlier
            // parts stay stored, and their flags go along in `inserted`.
            savepoint.undo();
            // One of the rows is refused: which one, the rows alone tell.
            return recordOneByOne(rows.mid(first), inserted);
        }
        // remove() is true once per key, so of two rows sharing a key the first is reported as
        // inserted and the second as already stored.
        for (qsizetype i = first; i < first + count; ++i)
            inserted.append(stored.remove({rows[i].invoiceCode, rows[i].invoiceNumber}));
    }
    return inserted;
}

QList<Key> ReimbursementBatch::insertRows(const QList<ReimbursementValues>& rows, qsizetype first, qsizetype count)
{
    QVariantList values;
    // Eight values a row, as in the statement's tuples; a full batch binds 8000, below the
    // protocol's limit of 65535 parameters.
    values.reserve(count * 8);
    for (qsizetype i = first; i < first + count; ++i)
        values += AppendValues(rows[i]);
    return returnedKeys(statementFor(count), values);
}

QList<Key> ReimbursementBatch::copyRows(const QList<ReimbursementValues>& rows, qsizetype first, qsizetype count)
{
    QByteArray data;
    // The row's index goes last, matching 序号 at the end of the column list below.
    for (qsizetype i = first; i < first + count; ++i)
        AppendCopyRow(data, AppendValues(rows[i]) << QVariant(QString::number(i)));
    CopyRowsInto(connection_, CopyStaging, ReimbursementInsertColumns + QStringLiteral(", 序号"), data);
    return returnedKeys(move_, {});
}

QList<bool> ReimbursementBatch::recordOneByOne(const QList<ReimbursementValues>& rows, QList<bool> inserted)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        Savepoint savepoint(connection_);
        try {
            inserted.append(recordOne(rows[i]));
            savepoint.release();
        } catch (const StoreUnreachableError&) {
            throw;
        } catch (const StoreError& error) {
            savepoint.undo();
            // `inserted` has one flag for each row before the refused one, so its length is that
            // row's index in the flush: 1203 flags mean index 1203.
            throw RefusedRowError(error.message(), inserted);
        }
    }
    return inserted;
}

bool ReimbursementBatch::recordOne(const ReimbursementValues& values)
{
    // The flag is set after prepare() returns; if that throws, the next call prepares again.
    if (!singlePrepared_)
        single_ = connection_.prepare(RecordReimbursementStatement), singlePrepared_ = true;
    const auto finish = qScopeGuard([this] { single_.finish(); });
    DatabaseConnection::exec(single_, AppendValues(values));
    return single_.numRowsAffected() == 1;
}
