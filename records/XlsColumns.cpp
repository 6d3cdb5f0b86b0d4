#include "records/XlsColumns.h"

#include "store/ReimbursementColumns.h"

namespace {

Xls::ColumnFormat formatOf(const QString& title)
{
    using namespace ReimbursementColumns;
    using Xls::ColumnFormat;
    // Widths in characters: the longest value (20 digits of a 数电票 number,
    // "yyyy-MM-dd HH:mm:ss", 15 digits and two decimals) and a little room.
    if (title == InvoiceCode)
        return {ColumnFormat::Text, 14};
    if (title == InvoiceNumber)
        return {ColumnFormat::Text, 22};
    if (title == Amount)
        return {ColumnFormat::TwoDecimals, 20};
    if (title == InvoiceDate)
        return {ColumnFormat::Text, 10};
    if (title == ReimbursedAt)
        return {ColumnFormat::Text, 21};
    if (title == Reimburser)
        return {ColumnFormat::Text, 12};
    if (title == EntryMethod)
        return {ColumnFormat::Text, 10};
    return {};
}

}  // namespace

QList<Xls::ColumnFormat> XlsColumnFormats(const QStringList& titles)
{
    QList<Xls::ColumnFormat> formats;
    for (const QString& title : titles)
        formats << formatOf(title);
    return formats;
}
