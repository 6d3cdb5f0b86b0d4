#include "export/SearchExportRows.h"

#include "export/RecordCells.h"
#include "store/SearchPages.h"
#include "store/StoreSession.h"

#include <memory>

namespace {

constexpr int PageSize = 2000;

struct SearchReader {
    SearchReader(const ProgramContext& context, const ReimbursementFilter& filter)
        : store(context, LongStatementLimits), pages(filter)
    {
    }
    StoreSession store;
    SearchPages pages;
    QList<SearchPages::Row> page;
    qsizetype given = 0;
};

}  // namespace

ExportRowSource SearchExportRows(
    const ProgramContext& context, const ReimbursementFilter& filter, const QList<int>& columns)
{
    auto reader = std::make_shared<SearchReader>(context, filter);
    reader->page = reader->store.nextPage(reader->pages, PageSize);
    return [reader, columns](QList<ExportCell>& row) {
        if (reader->given == reader->page.size()) {
            reader->page = reader->store.nextPage(reader->pages, PageSize);
            reader->given = 0;
            if (reader->page.isEmpty())
                return false;
        }
        const SearchPages::Row& values = reader->page.at(reader->given++);
        row.clear();
        for (int column : columns)
            row << SearchCell(column, values[column]);
        return true;
    };
}
