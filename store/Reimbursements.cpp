#include "store/Reimbursements.h"

#include "store/DatabaseConnection.h"

#include <QDateTime>
#include <QVariant>

namespace {

const QString FindStatement = QStringLiteral("SELECT 1 FROM 发票报销 WHERE 发票号码 = ? AND 发票代码 = ? LIMIT 1");
const QString AppendStatement = QStringLiteral("INSERT INTO 发票报销 (发票号码, 发票代码, 报销时间, 报销方式, 校验码, "
                                               "开票日期, 开票金额, 报销人) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");

QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariantList appendValues(const ReimbursementValues& values)
{
    return {values.invoiceNumber, values.invoiceCode, values.reimbursedAt, values.entryMethod.trimmed(),
            values.checkCode, values.invoiceDate, textOrNull(values.amount.trimmed()), values.reimburser};
}

}  // namespace

bool FindReimbursement(const ProgramContext& context, const QString& invoiceCode, const QString& invoiceNumber)
{
    DatabaseConnection connection(context);
    QSqlQuery query = connection.run(FindStatement, {invoiceNumber, invoiceCode});
    return query.next();
}

void AppendReimbursement(const ProgramContext& context, const ReimbursementValues& values)
{
    DatabaseConnection connection(context);
    connection.run(AppendStatement, appendValues(values));
}

ReimbursementStatements::ReimbursementStatements(const DatabaseConnection& connection)
    : find_(connection.prepare(FindStatement)), append_(connection.prepare(AppendStatement))
{
}

bool ReimbursementStatements::find(const QString& invoiceCode, const QString& invoiceNumber)
{
    DatabaseConnection::exec(find_, {invoiceNumber, invoiceCode});
    const bool found = find_.next();
    find_.finish();
    return found;
}

void ReimbursementStatements::append(const ReimbursementValues& values)
{
    DatabaseConnection::exec(append_, appendValues(values));
    append_.finish();
}

QString CountRecords(const ProgramContext& context)
{
    DatabaseConnection connection(context);
    QSqlQuery query = connection.run(QStringLiteral("SELECT 数量 FROM 发票报销_数量 WHERE id = 1"));
    return query.next() ? query.value(0).toString() : QStringLiteral("0");
}

void UpdateReimburser(const ProgramContext& context, const QString& invoiceCode, const QString& invoiceNumber, const QString& name)
{
    DatabaseConnection connection(context);
    connection.run(QStringLiteral("UPDATE 发票报销 SET 报销人 = ? WHERE 发票代码 = ? AND 发票号码 = ?"),
                   {name, invoiceCode, invoiceNumber});
}

void DeleteReimbursement(const ProgramContext& context, const QString& invoiceCode, const QString& invoiceNumber)
{
    DatabaseConnection connection(context);
    connection.run(QStringLiteral("DELETE FROM 发票报销 WHERE 发票代码 = ? AND 发票号码 = ?"),
                   {invoiceCode, invoiceNumber});
}

QString ReimbursementTimeNow()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
