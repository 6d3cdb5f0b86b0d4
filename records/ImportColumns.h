#pragma once
#include <QString>
#include <QStringList>

// The column names an import workbook's heading row may hold, in the order the
// template lists them. 录入方式 is accepted and ignored.
namespace ImportColumns {

inline const QString InvoiceCode = QStringLiteral("发票代码");
inline const QString InvoiceNumber = QStringLiteral("发票号码");
inline const QString Amount = QStringLiteral("开票金额");
inline const QString InvoiceDate = QStringLiteral("开票日期");
inline const QString ReimbursedAt = QStringLiteral("报销时间");
inline const QString Reimburser = QStringLiteral("报销人");
inline const QString EntryMethod = QStringLiteral("录入方式");

inline QStringList all()
{
    return {InvoiceCode, InvoiceNumber, Amount, InvoiceDate, ReimbursedAt, Reimburser, EntryMethod};
}

}  // namespace ImportColumns
