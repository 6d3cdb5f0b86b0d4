/*
 * Runs a filtered search on a connection of its own and hands out one row per call, until the call
 * returns false. The returned closure shares ownership of connection and query, so both last as
 * long as a copy of it exists.
 */
#include "records/SearchExportRows.h"

#include "records/RecordCells.h"
#include "store/DatabaseConnection.h"

#include <memory>

namespace {

struct SearchCursor {
    explicit SearchCursor(const ProgramContext& context) : connection(context) {}
    // Declared before query so that it is destroyed after it.
    DatabaseConnection connection;
    QSqlQuery query;
};

}  // namespace

ExportRowSource SearchExportRows(const ProgramContext& context, const ReimbursementFilter& filter, const QList<int>& columns)
{
    auto cursor = std::make_shared<SearchCursor>(context);
    const SqlStatement statement = ReimbursementSearch(filter);
    cursor->query = cursor->connection.run(statement.text, statement.values);
    return [cursor, columns](QList<ExportCell>& row) {
        if (!DatabaseConnection::next(cursor->query))
            return false;
        row.clear();
        for (int column : columns)
            row << SearchCell(column, cursor->query.value(column));
        return true;
    };
}
