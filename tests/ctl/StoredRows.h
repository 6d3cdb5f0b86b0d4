#pragma once
// A few stored invoices that every filter tells apart, and their texts as a
// search shows them, newest 报销时间 first.
#include "store/Reimbursements.h"
#include "store/StoreSession.h"

#include <QList>
#include <QStringList>

// 发票号码, 发票代码, 报销时间, 报销方式, 校验码, 开票日期, 开票金额, 报销人
inline QList<ReimbursementValues> SampleRows()
{
    return {
        {QStringLiteral("00000001"), QStringLiteral("044001900111"), QStringLiteral("2026-03-01 08:00:00"),
            QStringLiteral("0"), QString(), QStringLiteral("20260110"), QStringLiteral("10.00"),
            QStringLiteral("张三")},
        {QStringLiteral("00000002"), QStringLiteral("044001900111"), QStringLiteral("2026-03-02 09:00:00"),
            QStringLiteral("1"), QString(), QStringLiteral("20260115"), QStringLiteral("1234.5"),
            QStringLiteral("李四")},
        // A 数电票 without code and amount; a reimburser with the csv's separator and quote.
        {QStringLiteral("24332000000000000001"), QStringLiteral(""), QStringLiteral("2026-03-03 10:00:00"),
            QStringLiteral("0"), QString(), QStringLiteral("20260201"), QString(), QStringLiteral("王\"五;")},
        {QStringLiteral("00000001"), QStringLiteral("044001900222"), QStringLiteral("2026-02-28 23:59:59"),
            QStringLiteral("2"), QString(), QStringLiteral("20251231"), QStringLiteral("0.5"),
            QStringLiteral("张三丰")},
    };
}

// The seven texts of each sample row in the search's order (the grid's texts).
inline QList<QStringList> SampleTexts()
{
    return {
        {QString(), QStringLiteral("24332000000000000001"), QString(), QStringLiteral("20260201"),
            QStringLiteral("2026-03-03 10:00:00"), QStringLiteral("王\"五;"), QStringLiteral("扫描")},
        {QStringLiteral("044001900111"), QStringLiteral("00000002"), QStringLiteral("1234.50"),
            QStringLiteral("20260115"), QStringLiteral("2026-03-02 09:00:00"), QStringLiteral("李四"),
            QStringLiteral("手工录入")},
        {QStringLiteral("044001900111"), QStringLiteral("00000001"), QStringLiteral("10.00"),
            QStringLiteral("20260110"), QStringLiteral("2026-03-01 08:00:00"), QStringLiteral("张三"),
            QStringLiteral("扫描")},
        {QStringLiteral("044001900222"), QStringLiteral("00000001"), QStringLiteral("0.50"), QStringLiteral("20251231"),
            QStringLiteral("2026-02-28 23:59:59"), QStringLiteral("张三丰"), QStringLiteral("手工录入")},
    };
}

inline void StoreSampleRows(const ProgramContext& context)
{
    StoreSession store(context);
    for (const ReimbursementValues& row : SampleRows())
        store.record(row);
}

// The rows of a ";"-separated text whose cells are all quoted, a quote inside doubled.
inline QList<QStringList> ParseCsv(const QString& text, const QString& lineBreak)
{
    QList<QStringList> rows;
    for (const QString& line : text.split(lineBreak, Qt::SkipEmptyParts)) {
        QStringList cells;
        QString cell;
        bool quoted = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            if (quoted && c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = !quoted;
            } else if (c == u';' && !quoted) {
                cells << cell;
                cell.clear();
            } else {
                cell += c;
            }
        }
        cells << cell;
        rows << cells;
    }
    return rows;
}
