/*
 * Reads a search in pages by remembering the sort key of the last row and asking for the rows
 * after it.
 */
#include "store/SearchPages.h"

#include "store/internal/DatabaseConnection.h"
#include "store/internal/ReimbursementStatements.h"

QList<SearchPages::Row> SearchPages::next(const DatabaseConnection& connection, int limit)
{
    QList<Row> page;
    if (atEnd_)
        return page;
    const SqlStatement statement = ReimbursementSearch(filter_, position_, limit);
    QSqlQuery query = connection.run(statement.text, statement.values);
    page.reserve(limit);
    while (DatabaseConnection::next(query)) {
        Row row;
        for (int column = 0; column < SearchColumnCount; ++column)
            row[column] = query.value(column);
        page.append(std::move(row));
    }
    // With limit 50, 120 rows come as 50, 50 and 20, and the short page sets the end. Exactly 100
    // rows take a third, empty page to find it.
    atEnd_ = page.size() < limit;
    if (!page.isEmpty()) {
        const Row& last = page.constLast();
        position_ = SearchPosition {last[SearchReimbursedAt].toString(), last[SearchInvoiceCode].toString(),
            last[SearchInvoiceNumber].toString()};
    }
    return page;
}
