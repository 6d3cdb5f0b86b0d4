#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// The conditions of a search of 发票报销; an unset member adds no condition.
struct ReimbursementFilter {
    std::optional<QString> invoiceCode;  // 发票代码 equal to the text as the key rule writes it
    std::optional<QString> invoiceNumber;  // 发票号码 equal to the text as the key rule writes it
    // 报销人 containing the text; "%" and "_" typed by the operator keep their
    // pattern meaning.
    std::optional<QString> reimburser;
    // 报销时间 on a day from first to last, both inclusive.
    std::optional<QDate> reimbursedFrom, reimbursedTo;
    // 开票日期 (yyyymmdd text) from first to last, both inclusive.
    std::optional<QDate> invoicedFrom, invoicedTo;
};

// A statement with its values, bound in order. No value is ever part of the text.
struct SqlStatement {
    QString text;
    QVariantList values;
};

// The columns a search yields, in this order; their titles are
// ReimbursementColumns::titles().
enum SearchColumn {
    SearchInvoiceCode,  // 发票代码
    SearchInvoiceNumber,  // 发票号码
    SearchAmount,  // 开票金额
    SearchInvoiceDate,  // 开票日期
    SearchReimbursedAt,  // 报销时间
    SearchReimburser,  // 报销人
    SearchEntryMethod,  // 录入方式: "扫描" for 报销方式 0, "手工录入" otherwise
    SearchColumnCount
};

// Where a page of a search ends: the order of its last row.
struct SearchPosition {
    QString reimbursedAt;  // 报销时间
    QString invoiceCode;  // 发票代码
    QString invoiceNumber;  // 发票号码
};

// At most `limit` rows of 发票报销 matching the filter, in the one order of a
// search: newest 报销时间 first, then 发票代码 and 发票号码 descending, so that
// rows of the same second keep a fixed place. With a position, only the rows
// after it, found through the index on (报销时间, 发票代码, 发票号码) as quickly
// as the first page.
SqlStatement ReimbursementSearch(
    const ReimbursementFilter& filter, const std::optional<SearchPosition>& after, int limit);
// Every row of the same search (after the position, when given), in its order.
SqlStatement ReimbursementSearchRows(
    const ReimbursementFilter& filter, const std::optional<SearchPosition>& after = std::nullopt);
// The number of rows the same search yields, in a column named 数量.
SqlStatement ReimbursementSearchCount(const ReimbursementFilter& filter);
