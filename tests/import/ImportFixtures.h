#pragma once
#include "tests/support/EngineShell.h"

#include <QList>
#include <QString>
#include <QStringList>

// The workbooks LibreOffice made for the import tests: "name" for name.xls,
// or the name with its extension.
inline QString fixtureWorkbook(const QString& name)
{
    return qEnvironmentVariable("FPHX_SOURCE_DIR") + QStringLiteral("/tests/import/fixtures/") + name +
        (name.contains(u'.') ? QString() : QStringLiteral(".xls"));
}

// Every stored row in insertion order: 发票代码, 发票号码, 开票金额 (or "NULL"), 开票日期,
// 报销时间, 报销人, 报销方式, 校验码.
inline QList<QStringList> storedRows(const ProgramContext& context)
{
    EngineShell connection(context);
    QSqlQuery q = connection.run(QStringLiteral("SELECT 发票代码, 发票号码, 开票金额, 开票日期, 报销时间, 报销人, "
                                                "报销方式, 校验码 FROM 发票报销 ORDER BY rowid"));
    QList<QStringList> rows;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < 8; ++i)
            row << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        rows << row;
    }
    return rows;
}
