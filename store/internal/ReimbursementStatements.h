#pragma once
#include "store/Reimbursements.h"

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <optional>

class DatabaseConnection;

// The columns of an insert, in the order of ReimbursementValues, and the
// values bound to them (empty texts as the store keeps them).
extern const QString ReimbursementInsertColumns;
QVariantList AppendValues(const ReimbursementValues& values);
// One statement inserting `rows` rows of the eight `columns`, each bound by
// placeholders; a row whose key is stored already, or came earlier in the
// statement, is left out.
QString InsertRowsStatement(const QString& columns, qsizetype rows);

// The operations on 发票报销 on a connection the caller holds. Each failure
// throws StoreError with the database's message, so a failed look-up is never
// "not found".

// Inserts the row unless its invoice key is stored already, in one statement
// that the database makes atomic: of any number of desks recording the same
// invoice at once, exactly one is told it inserted.
bool RecordReimbursement(const DatabaseConnection& connection, const ReimbursementValues& values);
// The row stored under this invoice key, or nothing.
std::optional<StoredReimbursement> FindReimbursement(
    const DatabaseConnection& connection, const QString& invoiceCode, const QString& invoiceNumber);
// The number of stored rows as decimal text.
QString CountRecords(const DatabaseConnection& connection);
void UpdateReimburser(const DatabaseConnection& connection, const QString& invoiceCode, const QString& invoiceNumber,
    const QString& name);
void DeleteReimbursement(
    const DatabaseConnection& connection, const QString& invoiceCode, const QString& invoiceNumber);

// The desk's look-up, insert (unless the key is stored) and count, one ? for
// each value: the look-up binds 发票号码 and 发票代码, the insert AppendValues.
extern const QString FindReimbursementStatement;
extern const QString RecordReimbursementStatement;
extern const QString CountReimbursementsStatement;

// On a server, how the transaction of that id ended, asked on any
// connection: "committed", "aborted" or "in progress".
QString TransactionStatus(const DatabaseConnection& connection, const QString& transaction);

// The same look-up, append and count for many rows on one connection that the
// caller holds (an import, a window's session), each statement prepared once.
// Each row is committed on its own unless the caller has begun a transaction
// on the connection.
class ReimbursementStatements {
public:
    explicit ReimbursementStatements(const DatabaseConnection& connection);
    bool find(const QString& invoiceCode, const QString& invoiceNumber);
    void append(const ReimbursementValues& values);
    // Inserts unless the key is stored; true when it inserted.
    bool record(const ReimbursementValues& values);
    // CountRecords.
    QString count();

private:
    QSqlQuery find_;
    QSqlQuery append_;
    QSqlQuery record_;
    QSqlQuery count_;
};
