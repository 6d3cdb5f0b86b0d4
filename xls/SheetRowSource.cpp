#include "xls/SheetRowSource.h"

#include "xls/SheetCells.h"
#include "xls/SheetRows.h"
#include "xls/WorkbookSource.h"

#include <algorithm>

namespace Xls {

SheetRowSource::SheetRowSource(const QString& path, const ReadLimits& limits)
    : SheetRowSource(readWorkbookFile(path, limits), limits, 0)
{
}

SheetRowSource SheetRowSource::fromBytes(const QByteArray& bytes, const ReadLimits& limits)
{
    return SheetRowSource(bytes, limits, 0);
}

SheetRowSource::SheetRowSource(const QByteArray& bytes, const ReadLimits& limits, int)
    : limits_(limits), source_(openWorkbook(bytes, limits_))
{
    survey();
}

SheetRowSource::SheetRowSource(SheetRowSource&&) noexcept = default;
SheetRowSource::~SheetRowSource() = default;

ReadLimits SheetRowSource::heldLimits() const
{
    ReadLimits held = limits_;
    held.cells = std::min(limits_.cells, MaxHeldCells);
    return held;
}

void SheetRowSource::survey()
{
    qint64 budget = limits_.cells;
    const QStringList names = source_->sheetNames();
    for (int i = 0; i < names.size(); ++i) {
        SheetSurvey survey(limits_, &budget);
        try {
            source_->readSheet(i, survey);
        } catch (const SheetOutOfOrder&) {
            const ReadLimits held = heldLimits();
            qint64 heldBudget = std::min(budget, held.cells);
            SheetCells cells(held, &heldBudget);
            source_->readSheet(i, cells);
            cells.charge(&budget);
            outlines_.append({names[i], cells.headings(), cells.textRowCount()});
            shapes_.append({0, 0, 0, false});
            continue;
        }
        survey.finish();
        outlines_.append({names[i], survey.headings(), survey.textRowCount()});
        shapes_.append({survey.headingRow(), survey.firstColumn(), survey.isEmpty() ? 0 : survey.width(), true});
    }
}

void SheetRowSource::readRows(int sheet, const RowHandler& handle)
{
    const Shape& shape = shapes_.at(sheet);
    if (shape.inOrder) {
        if (shape.width == 0)
            return;
        RowStream rows(shape.headingRow, shape.firstColumn, shape.width, handle);
        source_->readSheet(sheet, rows);
        rows.finish();
        return;
    }
    const ReadLimits held = heldLimits();
    qint64 heldBudget = held.cells;
    SheetCells cells(held, &heldBudget);
    source_->readSheet(sheet, cells);
    cells.forEachTextRow(handle);
}

}  // namespace Xls
