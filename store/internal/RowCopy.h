#pragma once
// The pieces the store's copies are made of: a row of 发票报销 as it travels
// between stores, reading the rows of either engine, and writing them into
// either engine.
#include "store/CopiedRow.h"
#include "store/ReimbursementSearch.h"

#include <QByteArray>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <array>
#include <memory>

class DatabaseConnection;
class RowStream;

// "发票代码, 发票号码, 开票金额, 开票日期, 报销时间, 报销人, 报销方式, 校验码"
extern const QString CopyColumns;

// A store file opened only for reading (a backup, a store to move to the
// server), after checking that it is an SQLite database whose table 发票报销
// has every column. Throws StoreError naming the file and what is wrong.
std::unique_ptr<DatabaseConnection> OpenStoreFile(const QString& path);

// The statement of every row of 发票报销 on the connection, as stored or
// earliest 报销时间 first, for a RowStream; the caller holds the transaction
// whose snapshot they come from.
enum class RowOrder { AsStored, EarliestFirst };
SqlStatement SelectRows(const DatabaseConnection& connection, RowOrder order = RowOrder::AsStored);
// The next row of a stream of SelectRows; false after the last. Throws on a failed read.
bool NextRow(RowStream& rows, CopiedRow& row);
// Before a store file's rows go into a company store: throws StoreError,
// naming the file and the key, at the first invoice key the key rule refuses.
// True when every key is written as the rule writes it already, so that the
// rows may be copied as they are.
bool CheckSourceKeys(const DatabaseConnection& source, const QString& path);
// The row's key as the key rule writes it (blanks dropped, full-width digits
// made ASCII); throws StoreError when it is no invoice's key.
void NormalizeKey(CopiedRow& row);
// count(*) of 发票报销: the rows themselves, not the counter.
qint64 CountRows(const DatabaseConnection& connection);

// Copies every row of 发票报销 of the SQLite file attached to the target's
// connection as `schema` into the target's own, in one statement inside the
// caller's transaction, earliest 报销时间 first, a key stored already left
// out; returns how many it inserted. Only for keys as the key rule writes them.
qint64 CopyAttachedRows(const DatabaseConnection& target, const QString& schema);

// A row in COPY's text format, its fields in order (a NULL as \N), ending
// in a line feed.
void AppendCopyRow(QByteArray& data, const QVariantList& fields);
// Sends rows in COPY's text format into the columns of a table on the server,
// with COPY … FROM STDIN inside the caller's transaction. Throws StoreError
// as a statement that fails would (StoreUnreachableError when the server is lost).
void CopyRowsInto(
    const DatabaseConnection& connection, const QString& table, const QString& columns, const QByteArray& data);

// Writes rows into 发票报销 of a SQLite store, inside the caller's
// transaction, a batch of rows in each statement (one statement per row
// costs SQLite a statement journal per row); a row whose key is stored
// already, or came earlier in the rows, is left out.
class SqliteRowWriter {
public:
    static constexpr qsizetype RowsPerStatement = 1000;

    explicit SqliteRowWriter(const DatabaseConnection& connection);
    // How many rows the batch this row completed inserted (0 while it fills).
    qint64 write(const CopiedRow& row);
    // Writes the rows still held; how many were inserted.
    qint64 flush();

private:
    const DatabaseConnection& connection_;
    QVariantList values_;
    QSqlQuery full_;
};

// Rows written into 发票报销 of the SQLite file at a path, in one transaction
// that commit() ends; left uncommitted, nothing of them is stored.
class SqliteFileRows {
public:
    explicit SqliteFileRows(const QString& path);
    ~SqliteFileRows();
    // How many rows the batch this row completed inserted.
    qint64 write(const CopiedRow& row);
    // Returns how many rows of the last batch it inserted.
    qint64 commit();

private:
    std::unique_ptr<DatabaseConnection> connection_;
    std::unique_ptr<SqliteRowWriter> writer_;
};

// Writes rows into 发票报销 of the company's schema on the server. A batch of
// rows goes straight into the table by COPY while it is written, until the
// table refuses one as holding a key that is stored already or that came
// earlier in the rows: nothing of that batch is stored, and it and every later
// one are sent with COPY into a temporary table of the session, emptied at
// every commit, and moved by one INSERT … SELECT at the flush, earliest
// 报销时间 first, a row whose key is stored already left out.
class ServerRowWriter {
public:
    enum class Transactions {
        // Inside the caller's transaction: a batch straight into the table is
        // one savepoint, and flush() moves the rest.
        Callers,
        // flushAndCommit() ends a batch in a transaction of the writer's own;
        // the keys of batches through the temporary table are kept for missingKeys().
        OwnBatches,
    };

    explicit ServerRowWriter(const DatabaseConnection& connection, Transactions transactions = Transactions::Callers);
    void write(const CopiedRow& row);
    // Sends the rows written so far to the temporary table (once batches no
    // longer go straight in).
    void send();
    // Sends the rest and moves every row sent in the caller's transaction,
    // once for each transaction; returns how many were inserted.
    qint64 flush();
    // Ends the batch and commits it; a batch through the temporary table is
    // committed by the server while the caller reads the next rows, and
    // finishCommit() waits for the server. It returns how many were inserted.
    void flushAndCommit();
    qint64 finishCommit();
    // How many keys of the batches moved through the temporary table
    // 发票报销 does not hold (a batch copied straight in is held whole).
    qint64 missingKeys() const;

private:
    static constexpr qint64 RowsPerStraightBatch = 250000;

    QString moveStatement() const;
    void streamStraight(bool toTheEnd);
    bool endStraightBatch();
    bool straightBatchStored();

    const DatabaseConnection& connection_;
    bool ownBatches_;
    bool straight_ = true;
    bool streaming_ = false;
    qsizetype streamed_ = 0;
    QByteArray data_;
    qint64 pending_ = 0;
    qint64 committed_ = 0;
    bool committing_ = false;
};
