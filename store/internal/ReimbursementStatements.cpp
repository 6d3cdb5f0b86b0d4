/*
 * Holds the SQL for 发票报销 and runs it through DatabaseConnection. Inserts take their values from
 * AppendValues, which checks a row and puts it in the column order that the insert texts share, so
 * columns, placeholders and values have to change together. The free functions run a statement
 * once; ReimbursementStatements keeps its statements prepared on one connection and finishes them
 * after use, ready for the next call. Whether a row was new is read from the number of affected
 * rows.
 */
#include "store/internal/ReimbursementStatements.h"

#include "store/StoreError.h"
#include "store/internal/DatabaseConnection.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>

namespace {

// Must stay above RecordReimbursementStatement, which is built from it at start-up in order of
// definition. It has no conflict clause, so a stored key is an error here.
const QString AppendStatement = QStringLiteral("INSERT INTO 发票报销 (发票号码, 发票代码, 报销时间, 报销方式, 校验码, "
                                               "开票日期, 开票金额, 报销人) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");

// Used for 开票金额: a missing amount is stored as NULL, since empty text is no number.
QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// A null QString binds as NULL; the key, 报销人 and 校验码 hold empty text instead.
QVariant textOrEmpty(const QString& text)
{
    return text.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// A NUL would end the text early on the server and hide its tail on SQLite
// (stored, but never found by a search): refused on both, naming the column.
const QString& refuseNul(const QString& text, const QString& column)
{
    // Returns its argument, so a check can stand inside a list of values, as in UpdateReimburser.
    if (text.contains(QChar(0)))
        throw StoreError(column + QStringLiteral("中含有空字符（NUL），不能写入数据库"));
    return text;
}

}  // namespace

const QString FindReimbursementStatement =
    QStringLiteral("SELECT 报销时间, 报销人 FROM 发票报销 WHERE 发票号码 = ? AND 发票代码 = ? LIMIT 1");
// The conflict target is the unique key on (发票代码, 发票号码).
const QString RecordReimbursementStatement =
    AppendStatement + QStringLiteral(" ON CONFLICT (发票代码, 发票号码) DO NOTHING");
// One row on SQLite; on the server the sum of the slots.
const QString CountReimbursementsStatement = QStringLiteral("SELECT coalesce(sum(数量), 0) FROM 发票报销_数量");

// Same order as in AppendStatement and in the list AppendValues returns.
const QString ReimbursementInsertColumns =
    QStringLiteral("发票号码, 发票代码, 报销时间, 报销方式, 校验码, 开票日期, 开票金额, 报销人");

QVariantList AppendValues(const ReimbursementValues& values)
{
    // The checks come before the list is built, so a refused row throws before its statement is
    // run.
    refuseNul(values.invoiceNumber, QStringLiteral("发票号码"));
    refuseNul(values.invoiceCode, QStringLiteral("发票代码"));
    refuseNul(values.reimbursedAt, QStringLiteral("报销时间"));
    refuseNul(values.entryMethod, QStringLiteral("报销方式"));
    refuseNul(values.checkCode, QStringLiteral("校验码"));
    refuseNul(values.invoiceDate, QStringLiteral("开票日期"));
    refuseNul(values.amount, QStringLiteral("开票金额"));
    refuseNul(values.reimburser, QStringLiteral("报销人"));
    // Values are bound by position. Amount and entry method are trimmed: " 12.50 " is stored as
    // 12.50, and an amount of blanks becomes NULL.
    return {textOrEmpty(values.invoiceNumber), textOrEmpty(values.invoiceCode), values.reimbursedAt,
        values.entryMethod.trimmed(), textOrEmpty(values.checkCode), values.invoiceDate,
        textOrNull(values.amount.trimmed()), textOrEmpty(values.reimburser)};
}

QString InsertRowsStatement(const QString& columns, qsizetype rows)
{
    // Two rows give "(?, …), (?, …)". Needs at least one row, as VALUES without a tuple is not
    // valid SQL, and exactly eight names in `columns`.
    const QStringList tuples(rows, QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)"));
    return QStringLiteral("INSERT INTO 发票报销 (") + columns + QStringLiteral(") VALUES ") +
        tuples.join(QStringLiteral(", ")) + QStringLiteral(" ON CONFLICT (发票代码, 发票号码) DO NOTHING");
}

std::optional<StoredReimbursement> FindReimbursement(
    const DatabaseConnection& connection, const QString& invoiceCode, const QString& invoiceNumber)
{
    // The statement asks for the number before the code, the reverse of this function's
    // parameters.
    QSqlQuery query =
        connection.run(FindReimbursementStatement, {textOrEmpty(invoiceNumber), textOrEmpty(invoiceCode)});
    if (!DatabaseConnection::next(query))
        return std::nullopt;
    return StoredReimbursement {query.value(0).toString(), query.value(1).toString()};
}

bool RecordReimbursement(const DatabaseConnection& connection, const ReimbursementValues& values)
{
    // One affected row means inserted; a stored key is skipped and gives 0.
    return connection.run(RecordReimbursementStatement, AppendValues(values)).numRowsAffected() == 1;
}

QString TransactionStatus(const DatabaseConnection& connection, const QString& transaction)
{
    // For the server only. The id travels as text and is cast there. The answer is "committed",
    // "aborted" or "in progress"; NULL, for a transaction too old to be known, becomes empty text
    // like a missing row.
    QSqlQuery query = connection.run(QStringLiteral("SELECT pg_xact_status(CAST(? AS xid8))"), {transaction});
    return DatabaseConnection::next(query) ? query.value(0).toString() : QString();
}

// Prepares all statements up front, so later calls just bind and run them; the connection has to
// stay open as long as they are used.
ReimbursementStatements::ReimbursementStatements(const DatabaseConnection& connection)
    : find_(connection.prepare(FindReimbursementStatement)), append_(connection.prepare(AppendStatement)),
      record_(connection.prepare(RecordReimbursementStatement)),
      count_(connection.prepare(CountReimbursementsStatement))
{
}

QString ReimbursementStatements::count()
{
    DatabaseConnection::exec(count_, {});
    // Read before finish(), which discards the result. An unfinished SELECT would keep its read
    // lock on SQLite.
    const QString rows = DatabaseConnection::next(count_) ? count_.value(0).toString() : QStringLiteral("0");
    count_.finish();
    return rows;
}

bool ReimbursementStatements::record(const ReimbursementValues& values)
{
    DatabaseConnection::exec(record_, AppendValues(values));
    // The affected rows, too, have to be read before finish().
    const bool inserted = record_.numRowsAffected() == 1;
    record_.finish();
    return inserted;
}

bool ReimbursementStatements::find(const QString& invoiceCode, const QString& invoiceNumber)
{
    DatabaseConnection::exec(find_, {textOrEmpty(invoiceNumber), textOrEmpty(invoiceCode)});
    // The row's presence is the whole answer; its values are not read.
    const bool found = DatabaseConnection::next(find_);
    find_.finish();
    return found;
}

void ReimbursementStatements::append(const ReimbursementValues& values)
{
    // Unlike record(), a key already stored is not skipped but refused by the unique key, and
    // exec() throws.
    DatabaseConnection::exec(append_, AppendValues(values));
    append_.finish();
}

QString CountRecords(const DatabaseConnection& connection)
{
    QSqlQuery query = connection.run(CountReimbursementsStatement);
    return DatabaseConnection::next(query) ? query.value(0).toString() : QStringLiteral("0");
}

void UpdateReimburser(
    const DatabaseConnection& connection, const QString& invoiceCode, const QString& invoiceNumber, const QString& name)
{
    // Here the code comes before the number, unlike in the look-up. A key that is not stored
    // changes nothing and is not reported.
    connection.run(QStringLiteral("UPDATE 发票报销 SET 报销人 = ? WHERE 发票代码 = ? AND 发票号码 = ?"),
        {refuseNul(name, QStringLiteral("报销人")), invoiceCode, invoiceNumber});
}

void DeleteReimbursement(const DatabaseConnection& connection, const QString& invoiceCode, const QString& invoiceNumber)
{
    // Deleting a key that is not stored likewise passes without a sign.
    connection.run(
        QStringLiteral("DELETE FROM 发票报销 WHERE 发票代码 = ? AND 发票号码 = ?"), {invoiceCode, invoiceNumber});
}
