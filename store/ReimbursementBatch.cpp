#include "store/ReimbursementBatch.h"

#include "store/DatabaseConnection.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {

using Key = std::pair<QString, QString>;

QString insertStatement(qsizetype rows)
{
    return InsertRowsStatement(ReimbursementInsertColumns, rows) + QStringLiteral(" RETURNING 发票代码, 发票号码");
}

// A failed statement aborts a transaction on the server; under a savepoint
// only the statement is undone, as on SQLite.
class Savepoint {
public:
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
        if (connection_.onServer() && !connection_.isLost())
            connection_.execute(QStringLiteral("ROLLBACK TO SAVEPOINT 批量记录"));
    }

private:
    const DatabaseConnection& connection_;
};

}  // namespace

ReimbursementBatch::ReimbursementBatch(const DatabaseConnection& connection) : connection_(connection)
{
    if (connection_.onServer())
        connection_.execute(QStringLiteral("SET plan_cache_mode = force_generic_plan"));
}

void ReimbursementBatch::add(const ReimbursementValues& values)
{
    rows_.append(values);
}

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
    QList<bool> inserted;
    for (qsizetype first = 0; first < rows.size(); first += MaxRows) {
        const qsizetype count = std::min(rows.size() - first, MaxRows);
        QSqlQuery& query = statementFor(count);
        Savepoint savepoint(connection_);
        QSet<Key> stored;
        try {
            QVariantList values;
            values.reserve(count * 8);
            for (qsizetype i = first; i < first + count; ++i)
                values += AppendValues(rows[i]);
            DatabaseConnection::exec(query, values);
            while (DatabaseConnection::next(query))
                stored.insert({query.value(0).toString(), query.value(1).toString()});
            query.finish();
            savepoint.release();
        } catch (const StoreUnreachableError&) {
            throw;
        } catch (const StoreError&) {
            query.finish();
            savepoint.undo();
            // One of the rows is refused: which one, the rows alone tell.
            return recordOneByOne(rows.mid(first), inserted);
        }
        for (qsizetype i = first; i < first + count; ++i)
            inserted.append(stored.remove({rows[i].invoiceCode, rows[i].invoiceNumber}));
    }
    return inserted;
}

QList<bool> ReimbursementBatch::recordOneByOne(const QList<ReimbursementValues>& rows, QList<bool> inserted)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        Savepoint savepoint(connection_);
        try {
            inserted.append(RecordReimbursement(connection_, rows[i]));
            savepoint.release();
        } catch (const StoreUnreachableError&) {
            throw;
        } catch (const StoreError& error) {
            savepoint.undo();
            throw ReimbursementBatchError(error.message(), inserted);
        }
    }
    return inserted;
}
