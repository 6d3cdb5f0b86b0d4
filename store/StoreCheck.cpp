#include "store/StoreCheck.h"

#include "base/ProgramContext.h"
#include "store/StoreError.h"
#include "store/internal/DatabaseConnection.h"

#include <functional>

namespace {

// Duplicate keys named one by one; more are only counted.
constexpr int NamedDuplicates = 20;
const QStringList KeyColumns {QStringLiteral("发票代码"), QStringLiteral("发票号码")};

QStringList rowsOf(QSqlQuery query)
{
    QStringList rows;
    while (DatabaseConnection::next(query))
        rows << query.value(0).toString();
    return rows;
}

QStringList integrityProblems(const DatabaseConnection& connection)
{
    const QStringList lines = rowsOf(connection.run(QStringLiteral("PRAGMA integrity_check(100)")));
    return lines == QStringList {QStringLiteral("ok")} ? QStringList() : lines;
}

bool hasUniqueKey(const DatabaseConnection& connection)
{
    if (connection.onServer()) {
        QSqlQuery query = connection.run(QStringLiteral(
            "SELECT count(*) FROM pg_index i WHERE i.indrelid = to_regclass('发票报销') AND i.indisunique"
            " AND i.indpred IS NULL AND i.indnkeyatts = 2"
            " AND (SELECT array_agg(a.attname::text ORDER BY k.position) FROM unnest(i.indkey::int2[])"
            "      WITH ORDINALITY AS k(number, position)"
            "      JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.number)"
            "     = ARRAY['发票代码', '发票号码']"));
        return DatabaseConnection::next(query) && query.value(0).toInt() > 0;
    }
    const QStringList indexes = rowsOf(connection.run(
        QStringLiteral("SELECT name FROM pragma_index_list('发票报销') WHERE \"unique\" = 1 AND partial = 0")));
    for (const QString& index : indexes) {
        if (rowsOf(connection.run(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), {index})) ==
            KeyColumns)
            return true;
    }
    return false;
}

QStringList duplicateKeys(const DatabaseConnection& connection)
{
    QSqlQuery query = connection.run(QStringLiteral(
        "SELECT 发票代码, 发票号码, count(*) FROM 发票报销 GROUP BY 发票代码, 发票号码 HAVING count(*) > 1"));
    QStringList problems;
    int found = 0;
    while (DatabaseConnection::next(query)) {
        if (++found <= NamedDuplicates)
            problems << QStringLiteral("发票代码 %1、发票号码 %2 存储了 %3 次")
                            .arg(query.value(0).toString(), query.value(1).toString(), query.value(2).toString());
    }
    if (found > NamedDuplicates)
        problems << QStringLiteral("……共 %1 个发票重复存储").arg(found);
    return problems;
}

QStringList missingTriggers(const DatabaseConnection& connection)
{
    QStringList expected {QStringLiteral("发票报销_增加"), QStringLiteral("发票报销_删除")};
    if (connection.onServer())
        expected << QStringLiteral("发票报销_清空");
    const QStringList present = rowsOf(connection.onServer()
            ? connection.run(QStringLiteral(
                  "SELECT tgname FROM pg_trigger WHERE tgrelid = to_regclass('发票报销') AND tgenabled <> 'D'"))
            : connection.run(
                  QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = '发票报销'")));
    QStringList problems;
    for (const QString& trigger : expected) {
        if (!present.contains(trigger))
            problems << QStringLiteral("缺少维护计数器的触发器 %1").arg(trigger);
    }
    return problems;
}

// The counter and the rows in one snapshot, so that a desk recording meanwhile is no difference.
QStringList counterProblems(const DatabaseConnection& connection)
{
    connection.execute(connection.onServer() ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                                             : QStringLiteral("BEGIN"));
    try {
        QSqlQuery counter =
            connection.run(QStringLiteral("SELECT coalesce(sum(数量), 0), count(*) FROM 发票报销_数量"));
        const bool hasCounter = DatabaseConnection::next(counter) && counter.value(1).toLongLong() > 0;
        const qint64 counted = hasCounter ? counter.value(0).toLongLong() : 0;
        QSqlQuery rows = connection.run(QStringLiteral("SELECT count(*) FROM 发票报销"));
        const qint64 stored = DatabaseConnection::next(rows) ? rows.value(0).toLongLong() : 0;
        counter.finish();
        rows.finish();
        connection.execute(QStringLiteral("COMMIT"));
        if (!hasCounter)
            return {QStringLiteral("计数器缺失（发票报销_数量 中没有行），实际有 %1 条记录").arg(stored)};
        if (counted != stored)
            return {QStringLiteral("计数器为 %1，实际有 %2 条记录").arg(counted).arg(stored)};
        return {};
    } catch (...) {
        connection.database().rollback();
        throw;
    }
}

StoreCheckItem checked(const QString& what, const QString& note, const std::function<QStringList()>& check)
{
    StoreCheckItem item {what, note, {}, true};
    try {
        item.problems = check();
    } catch (const StoreUnreachableError&) {
        throw;
    } catch (const StoreError& error) {
        item.problems << QStringLiteral("无法检查：") + error.message();
    }
    return item;
}

}  // namespace

QList<StoreCheckItem> CheckStore(const ProgramContext& context)
{
    const DatabaseConnection connection(context);
    QList<StoreCheckItem> items;
    if (connection.onServer())
        items << StoreCheckItem {QStringLiteral("数据完整性"),
            QStringLiteral("服务器上没有对应 SQLite integrity_check 的检查，数据页由 PostgreSQL 自己维护"), {}, false};
    else
        items << checked(QStringLiteral("数据完整性"), QStringLiteral("SQLite PRAGMA integrity_check"),
            [&] { return integrityProblems(connection); });
    items << checked(
        QStringLiteral("唯一键"), QStringLiteral("发票报销 (发票代码, 发票号码) 上的唯一索引"), [&]() -> QStringList {
            if (hasUniqueKey(connection))
                return {};
            return {QStringLiteral("缺少 (发票代码, 发票号码) 上的唯一键")};
        });
    items << checked(QStringLiteral("重复的发票"), QStringLiteral("同一 (发票代码, 发票号码) 只存储一次"),
        [&] { return duplicateKeys(connection); });
    items << checked(QStringLiteral("计数触发器"), QStringLiteral("新增和删除记录时维护计数器的触发器"),
        [&] { return missingTriggers(connection); });
    items << checked(QStringLiteral("计数器"), QStringLiteral("发票报销_数量 之和等于 发票报销 的行数"),
        [&] { return counterProblems(connection); });
    return items;
}
