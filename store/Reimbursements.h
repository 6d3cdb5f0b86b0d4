#pragma once
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <optional>

class DatabaseConnection;
struct ProgramContext;

// The eight values of a new row of 发票报销, as texts, in the order they are set.
// An empty 报销人 or 校验码 is stored as empty text, an empty 开票金额 as NULL.
struct ReimbursementValues {
    QString invoiceNumber;  // 发票号码
    QString invoiceCode;  // 发票代码
    QString reimbursedAt;  // 报销时间, "yyyy-MM-dd HH:mm:ss"
    QString entryMethod;  // 报销方式: "0" scanned, "1" typed, "2" imported
    QString checkCode;  // 校验码
    QString invoiceDate;  // 开票日期, yyyymmdd
    QString amount;  // 开票金额, decimal text; empty for none
    QString reimburser;  // 报销人
};

// The columns of an insert, in the order of ReimbursementValues, and the
// values bound to them (empty texts as the store keeps them).
extern const QString ReimbursementInsertColumns;
QVariantList AppendValues(const ReimbursementValues& values);
// One statement inserting `rows` rows of the eight `columns`, each bound by
// placeholders; a row whose key is stored already, or came earlier in the
// statement, is left out.
QString InsertRowsStatement(const QString& columns, qsizetype rows);

// The operations on 发票报销 shared by the desk, the records window and the
// import. Each opens its own connection to the context's company database; each failure throws StoreError with
// the database's message, so a failed look-up is never "not found".

// When and for whom a stored invoice was reimbursed (a NULL 报销人 reads as empty).
struct StoredReimbursement {
    QString reimbursedAt;  // 报销时间, "yyyy-MM-dd HH:mm:ss"
    QString reimburser;  // 报销人
};

// The row stored under this invoice key, or nothing.
std::optional<StoredReimbursement> FindReimbursement(
    const ProgramContext& context, const QString& invoiceCode, const QString& invoiceNumber);
void AppendReimbursement(const ProgramContext& context, const ReimbursementValues& values);

// Inserts the row unless its invoice key is stored already, in one statement
// that the database makes atomic: of any number of desks recording the same
// invoice at once, exactly one is told it inserted.
bool RecordReimbursement(const ProgramContext& context, const ReimbursementValues& values);
// The same on a connection the caller holds.
bool RecordReimbursement(const DatabaseConnection& connection, const ReimbursementValues& values);
std::optional<StoredReimbursement> FindReimbursement(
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
// caller holds (an import, a window's session), each statement prepared once. Each row is committed on its
// own unless the caller has begun a transaction on the connection.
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

// The number of stored rows as decimal text.
QString CountRecords(const ProgramContext& context);
QString CountRecords(const DatabaseConnection& connection);
// The same in a store file opened only for reading (a backup).
QString CountFileRecords(const QString& databasePath);
void UpdateReimburser(
    const ProgramContext& context, const QString& invoiceCode, const QString& invoiceNumber, const QString& name);
void UpdateReimburser(const DatabaseConnection& connection, const QString& invoiceCode, const QString& invoiceNumber,
    const QString& name);
void DeleteReimbursement(const ProgramContext& context, const QString& invoiceCode, const QString& invoiceNumber);
void DeleteReimbursement(
    const DatabaseConnection& connection, const QString& invoiceCode, const QString& invoiceNumber);

// The current local time in whole seconds, in the stored form of 报销时间.
QString ReimbursementTimeNow();
