#pragma once
#include "store/Reimbursements.h"
#include "store/StoreSession.h"
#include "tests/support/DamagedDatabase.h"
#include "tests/support/EngineShell.h"
#include "tests/support/ProgramFolderFixture.h"
#include "tests/support/SmallFileSystem.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTest>

// A company database holding the given rows.
struct StoredRow {
    QString code, number, amount, invoiceDate, reimbursedAt, reimburser, entryMethod;
};

inline void StoreRows(const ProgramContext& context, const QList<StoredRow>& rows)
{
    StoreSession store(context);
    for (const StoredRow& row : rows) {
        store.record({row.number, row.code, row.reimbursedAt, row.entryMethod, QString(), row.invoiceDate, row.amount,
            row.reimburser});
    }
}

// Many rows at once: one connection, one transaction.
inline void StoreManyRows(const ProgramContext& context, const QList<StoredRow>& rows)
{
    EngineShell connection(context);
    connection.execute(QStringLiteral("BEGIN"));
    for (const StoredRow& row : rows) {
        connection.run(QStringLiteral("INSERT INTO 发票报销 (发票代码, 发票号码, 开票金额, 开票日期, 报销时间, 报销人, "
                                      "报销方式, 校验码) VALUES (?, ?, ?, ?, ?, ?, ?, '')"),
            {row.code, row.number, row.amount.isEmpty() ? QVariant() : QVariant(row.amount.toDouble()), row.invoiceDate,
                row.reimbursedAt, row.reimburser, row.entryMethod.toInt()});
    }
    connection.execute(QStringLiteral("COMMIT"));
}

// 报销人 of the row with the invoice number, "<no row>" when there is none.
inline QString StoredReimburser(const ProgramContext& context, const QString& number)
{
    EngineShell connection(context);
    QSqlQuery query = connection.run(QStringLiteral("SELECT 报销人 FROM 发票报销 WHERE 发票号码 = ?"), {number});
    return query.next() ? query.value(0).toString() : QStringLiteral("<no row>");
}

// "yyyy-MM-dd HH:mm:ss" of a day relative to today and a time of day.
inline QString DayTime(int daysFromToday, const QString& time)
{
    return QDate::currentDate().addDays(daysFromToday).toString(QStringLiteral("yyyy-MM-dd ")) + time;
}
