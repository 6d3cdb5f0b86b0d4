#pragma once
// Every row of 发票报销 as one text, each cell as text ("<NULL>" for none) and
// the amount with two decimals, sorted: two stores hold the same rows exactly
// when these are equal.
#include "base/ProgramContext.h"
#include "tests/support/EngineShell.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>

// withMethodType adds the stored type of 报销方式 (an integer must stay one).
inline QStringList StoredRowTexts(const EngineShell& connection, bool withMethodType = false)
{
    const QString amount = connection.onServer()
        ? QStringLiteral("CAST(round(开票金额, 2) AS text)")
        : QStringLiteral("CASE WHEN 开票金额 IS NULL THEN NULL ELSE printf('%.2f', 开票金额) END");
    QString columns =
        QStringLiteral("发票代码, 发票号码, %1, 开票日期, 报销时间, 报销人, 报销方式, 校验码").arg(amount);
    if (withMethodType)
        columns += connection.onServer() ? QStringLiteral(", 'integer'") : QStringLiteral(", typeof(报销方式)");
    QSqlQuery query = connection.run(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM 发票报销"));
    const int count = withMethodType ? 9 : 8;
    QStringList rows;
    while (EngineShell::next(query)) {
        QStringList cells;
        for (int i = 0; i < count; ++i)
            cells << (query.isNull(i) ? QStringLiteral("<NULL>") : query.value(i).toString());
        rows << cells.join(u'|');
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

inline QStringList StoredRowTexts(const ProgramContext& context, bool withMethodType = false)
{
    return StoredRowTexts(EngineShell(context), withMethodType);
}

inline QStringList StoredRowTextsOfFile(const QString& path, bool withMethodType = false)
{
    return StoredRowTexts(EngineShell(path, EngineShell::Access::ReadOnly), withMethodType);
}
