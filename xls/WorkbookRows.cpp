#include "xls/WorkbookRows.h"

#include "xls/SheetRows.h"
#include "xls/WorkbookSource.h"

#include <algorithm>
#include <limits>

namespace Xls {

WorkbookRows::WorkbookRows(const QString& path, const ReadLimits& limits)
    : WorkbookRows(readWorkbookFile(path, limits), limits)
{
}

WorkbookRows::WorkbookRows(const QByteArray& bytes, const ReadLimits& limits)
    : limits_(limits), source_(openWorkbook(bytes, limits_))
{
}

WorkbookRows WorkbookRows::fromBytes(const QByteArray& bytes, const ReadLimits& limits)
{
    return WorkbookRows(bytes, limits);
}

WorkbookRows::WorkbookRows(WorkbookRows&&) noexcept = default;
WorkbookRows::~WorkbookRows() = default;

int WorkbookRows::declaredRows() const
{
    qint64 rows = 0;
    for (int i = 0; i < source_->sheetNames().size(); ++i)
        rows += std::max(source_->declaredRows(i) - 1, 0);
    return int(std::min<qint64>(rows, std::numeric_limits<int>::max()));
}

void WorkbookRows::read(const SheetStart& start, const RowHandler& handle)
{
    qint64 budget = limits_.cells;
    const QStringList names = source_->sheetNames();
    for (int i = 0; i < names.size(); ++i) {
        const SheetPass::HeadingHandler headings = [&](const QStringList& cells) { return start(i, names[i], cells); };
        SheetPass pass(limits_, &budget, headings, handle);
        source_->readSheet(i, pass);
        pass.finish();
    }
}

}  // namespace Xls
