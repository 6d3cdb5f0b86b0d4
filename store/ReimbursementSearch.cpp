#include "store/ReimbursementSearch.h"

#include "store/StoreError.h"


namespace {

const QString TimeFormat = QStringLiteral("yyyy-MM-dd 00:00:00");
const QString InvoiceDateFormat = QStringLiteral("yyyyMMdd");

// The WHERE clause (empty or starting with a blank) and its values.
SqlStatement conditions(const ReimbursementFilter& filter)
{
    QStringList parts;
    QVariantList values;
    if (filter.invoiceCode) {
        parts << QStringLiteral("发票代码 = ?");
        values << *filter.invoiceCode;
    }
    if (filter.invoiceNumber) {
        parts << QStringLiteral("发票号码 = ?");
        values << *filter.invoiceNumber;
    }
    if (filter.reimburser) {
        parts << QStringLiteral("coalesce(报销人, '') LIKE '%' || CAST(? AS TEXT) || '%'");
        values << *filter.reimburser;
    }
    // Days as the half-open range [first 00:00:00, day after last 00:00:00):
    // the stored text compares chronologically and the index serves it.
    if (filter.reimbursedFrom) {
        parts << QStringLiteral("报销时间 >= ?");
        values << filter.reimbursedFrom->toString(TimeFormat);
    }
    if (filter.reimbursedTo) {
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
    if (parts.isEmpty())
        return {};
    return {QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND ")), values};
}

}  // namespace

SqlStatement ReimbursementSearch(const ReimbursementFilter& filter)
{
    SqlStatement where = conditions(filter);
    // An empty 报销人 was once stored as NULL: it reads as empty text.
    where.text = QStringLiteral("SELECT 发票代码, 发票号码, 开票金额, 开票日期, 报销时间, coalesce(报销人, '') AS 报销人, "
                                "CASE WHEN 报销方式 = 0 THEN '扫描' ELSE '手工录入' END AS 录入方式 "
                                "FROM 发票报销") +
                 where.text + QStringLiteral(" ORDER BY 报销时间 DESC");
    return where;
}

SqlStatement ReimbursementSearchCount(const ReimbursementFilter& filter)
{
    SqlStatement where = conditions(filter);
    where.text = QStringLiteral("SELECT count(*) AS 数量 FROM 发票报销") + where.text;
    return where;
}

