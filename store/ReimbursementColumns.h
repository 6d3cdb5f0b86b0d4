#pragma once
#include <QString>
#include <QStringList>

// The titles of the seven columns: a search yields them in this order, an
// export writes them, and an import workbook's heading row names them (so an
// export can be imported again). 录入方式 is derived from 报销方式.
namespace ReimbursementColumns {

inline const QString InvoiceCode = QStringLiteral("发票代码");
inline const QString InvoiceNumber = QStringLiteral("发票号码");
inline const QString Amount = QStringLiteral("开票金额");
inline const QString InvoiceDate = QStringLiteral("开票日期");
inline const QString ReimbursedAt = QStringLiteral("报销时间");
inline const QString Reimburser = QStringLiteral("报销人");
inline const QString EntryMethod = QStringLiteral("录入方式");

inline QStringList titles()
{
    return {InvoiceCode, InvoiceNumber, Amount, InvoiceDate, ReimbursedAt, Reimburser, EntryMethod};
}

}  // namespace ReimbursementColumns
