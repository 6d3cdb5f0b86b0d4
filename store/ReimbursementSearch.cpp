#include "store/ReimbursementSearch.h"

#include "invoice/InvoiceKey.h"

#include "store/StoreError.h"

namespace {

const QString TimeFormat = QStringLiteral("yyyy-MM-dd 00:00:00");
const QString InvoiceDateFormat = QStringLiteral("yyyyMMdd");

// The operator's text as a LIKE pattern: "%" and "_" typed keep their
// pattern meaning; the escape character, named on both engines, stands for
// itself, so a "\" matches a "\" on both.
QString likePattern(QString text)
{
    return text.replace(u'\\', QStringLiteral("\\\\"));
}

// The conditions of the filter and their values. The last day of 报销时间
// is left to the caller when lastDayTo is false.
SqlStatement conditions(const ReimbursementFilter& filter, bool lastDayTo = true)
{
    QStringList parts;
    QVariantList values;
    if (filter.invoiceCode) {
        parts << QStringLiteral("发票代码 = ?");
        values << NormalizedKeyText(*filter.invoiceCode);
    }
    if (filter.invoiceNumber) {
        parts << QStringLiteral("发票号码 = ?");
        values << NormalizedKeyText(*filter.invoiceNumber);
    }
    if (filter.reimburser) {
        parts << QStringLiteral("coalesce(报销人, '') LIKE '%' || CAST(? AS TEXT) || '%' ESCAPE '\\'");
        values << likePattern(*filter.reimburser);
    }
    // Days as the half-open range [first 00:00:00, day after last 00:00:00):
    // the stored text compares chronologically and the index serves it.
    if (filter.reimbursedFrom) {
        parts << QStringLiteral("报销时间 >= ?");
        values << filter.reimbursedFrom->toString(TimeFormat);
    }
    if (filter.reimbursedTo && lastDayTo) {
        parts << QStringLiteral("报销时间 < ?");
        values << filter.reimbursedTo->addDays(1).toString(TimeFormat);
    }
    if (filter.invoicedFrom) {
        parts << QStringLiteral("开票日期 >= ?");
        values << filter.invoicedFrom->toString(InvoiceDateFormat);
    }
    if (filter.invoicedTo) {
        parts << QStringLiteral("开票日期 <= ?");
        values << filter.invoicedTo->toString(InvoiceDateFormat);
    }
    return {parts.join(QStringLiteral(" AND ")), values};
}

QString whereClause(const QString& conditions)
{
    return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions;
}

// Where the rows of a page end: before the position, and before the day
// after the last day of 报销时间. The day is the position (day after, "", ""),
// which sorts before every row of that day since no text sorts before the
// empty one; so the index meets a single upper bound and seeks straight to it.
std::optional<SearchPosition> upperBound(const ReimbursementFilter& filter, const std::optional<SearchPosition>& after)
{
    if (!filter.reimbursedTo)
        return after;
    const SearchPosition dayAfter {filter.reimbursedTo->addDays(1).toString(TimeFormat), QString(), QString()};
    if (!after || dayAfter.reimbursedAt <= after->reimbursedAt)
        return dayAfter;
    return after;
}

}  // namespace

SqlStatement ReimbursementSearch(
    const ReimbursementFilter& filter, const std::optional<SearchPosition>& after, int limit)
{
    SqlStatement page = ReimbursementSearchRows(filter, after);
    page.text += QStringLiteral(" LIMIT ?");
    page.values << limit;
    return page;
}

SqlStatement ReimbursementSearchRows(const ReimbursementFilter& filter, const std::optional<SearchPosition>& after)
{
    SqlStatement where = conditions(filter, false);
    if (const std::optional<SearchPosition> bound = upperBound(filter, after)) {
        if (!where.text.isEmpty())
            where.text += QStringLiteral(" AND ");
        where.text += QStringLiteral("(报销时间, 发票代码, 发票号码) < (?, ?, ?)");
        where.values << bound->reimbursedAt << bound->invoiceCode << bound->invoiceNumber;
    }
    // An empty 报销人 was once stored as NULL: it reads as empty text.
    return {QStringLiteral("SELECT 发票代码, 发票号码, 开票金额, 开票日期, 报销时间, coalesce(报销人, '') AS 报销人, "
                           "CASE WHEN 报销方式 = 0 THEN '扫描' ELSE '手工录入' END AS 录入方式 "
                           "FROM 发票报销") +
            whereClause(where.text) + QStringLiteral(" ORDER BY 报销时间 DESC, 发票代码 DESC, 发票号码 DESC"),
        where.values};
}

SqlStatement ReimbursementSearchCount(const ReimbursementFilter& filter)
{
    const SqlStatement where = conditions(filter);
    // Every row: the counter the triggers keep, instead of counting them all.
    if (where.text.isEmpty())
        return {QStringLiteral("SELECT coalesce(sum(数量), 0) AS 数量 FROM 发票报销_数量"), {}};
    return {QStringLiteral("SELECT count(*) AS 数量 FROM 发票报销") + whereClause(where.text), where.values};
}
