/*
 * Gives a search its own connection with the long time limits and passes each call on to the row
 * stream over it.
 */
#include "store/SearchRows.h"

#include "store/internal/DatabaseConnection.h"
#include "store/internal/RowStream.h"

struct SearchRows::Reader {
    Reader(const ProgramContext& context, const ReimbursementFilter& filter)
        : connection(context, LongStatementLimits), rows(connection, ReimbursementSearchRows(filter))
    {
    }
    // Must stay declared before rows: members are built in this order and destroyed in reverse, so
    // the stream can still end its cursor.
    DatabaseConnection connection;
    RowStream rows;
};

SearchRows::SearchRows(const ProgramContext& context, const ReimbursementFilter& filter)
    : reader_(std::make_unique<Reader>(context, filter))
{
}

SearchRows::~SearchRows() = default;

bool SearchRows::next()
{
    return reader_->rows.next();
}

bool SearchRows::isNull(int column) const
{
    return reader_->rows.isNull(column);
}

QByteArrayView SearchRows::text(int column) const
{
    return reader_->rows.text(column);
}

double SearchRows::number(int column) const
{
    return reader_->rows.number(column);
}
