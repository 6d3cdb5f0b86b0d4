#pragma once
#include "store/Reimbursements.h"
#include "store/StoreError.h"

#include <QList>
#include <QSqlQuery>

#include <utility>

class DatabaseConnection;

// Records many rows of 发票报销 on one connection that the caller holds,
// inside the caller's transaction. Of rows sharing a key the first is stored.
// On the server each batch is one statement, INSERT … VALUES (…), (…) … ON
// CONFLICT DO NOTHING RETURNING the keys it stored; once sendByCopy() is
// called, a batch goes instead with COPY into a temporary table of the
// session and one INSERT … SELECT … ON CONFLICT DO NOTHING RETURNING, with
// the same outcomes. On SQLite, where a statement costs no round trip, the
// rows go one at a time through one prepared insert (Qt's driver binds a
// statement's placeholders in a time that grows with their square).
class ReimbursementBatch {
public:
    static constexpr qsizetype MaxRows = 1000;

    explicit ReimbursementBatch(const DatabaseConnection& connection);
    // On the server, outside a transaction: makes the session's temporary
    // table the batches go through. An account that may not make one (no
    // TEMPORARY right) goes on with INSERT … VALUES.
    void sendByCopy();
    void add(const ReimbursementValues& values);
    qsizetype size() const { return rows_.size(); }
    void clear() { rows_.clear(); }
    // Records the rows added since the last flush and tells for each whether
    // it was inserted (false: its key was stored already). When the database
    // refuses a row, the rows before it are recorded one by one and
    // RefusedRowError names the refused one (counted from the first
    // row of this flush); the rest are dropped. After any failure the batch
    // is empty.
    QList<bool> flush();

private:
    // The rest of the batch after a refused statement, following the rows
    // flushed before it.
    QList<bool> recordOneByOne(const QList<ReimbursementValues>& rows, QList<bool> inserted);
    // Inserts the row unless its key is stored; true when it inserted.
    bool recordOne(const ReimbursementValues& values);
    QSqlQuery& statementFor(qsizetype rows);
    using Key = std::pair<QString, QString>;
    // The keys a part of the rows stored; throws StoreError when a row is refused.
    QList<Key> insertRows(const QList<ReimbursementValues>& rows, qsizetype first, qsizetype count);
    QList<Key> copyRows(const QList<ReimbursementValues>& rows, qsizetype first, qsizetype count);

    const DatabaseConnection& connection_;
    QList<ReimbursementValues> rows_;
    QSqlQuery full_;
    bool fullPrepared_ = false;
    QSqlQuery partial_;
    QSqlQuery single_;
    bool singlePrepared_ = false;
    bool byCopy_ = false;
    QSqlQuery move_;
};
