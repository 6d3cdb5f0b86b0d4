#include "xls/SheetRowSource.h"

#include "xls/SheetCells.h"
#include "xls/SheetRows.h"
#include "xls/WorkbookSource.h"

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

void SheetRowSource::survey()
{
    qint64 budget = limits_.cells;
    const QStringList names = source_->sheetNames();
    for (int i = 0; i < names.size(); ++i) {
        SheetSurvey survey(limits_, &budget);
        source_->readSheet(i, survey);
        survey.finish();
        SheetOutline outline{names[i], survey.headings(), survey.textRowCount()};
        if (!survey.inOrder()) {
            // Already charged for its range: held once more only to be counted.
            qint64 held = limits_.cells;
            SheetCells cells(limits_, &held);
            source_->readSheet(i, cells);
            outline.headings = cells.headings();
            outline.rowCount = cells.textRowCount();
        }
        outlines_.append(outline);
        shapes_.append({survey.headingRow(), survey.firstColumn(), survey.isEmpty() ? 0 : survey.width(), survey.inOrder()});
    }
}

void SheetRowSource::readRows(int sheet, const RowHandler& handle)
{
    const Shape& shape = shapes_.at(sheet);
    if (shape.width == 0)
        return;
    if (shape.inOrder) {
        RowStream rows(shape.headingRow, shape.firstColumn, shape.width, handle);
        source_->readSheet(sheet, rows);
        rows.finish();
        return;
    }
    qint64 held = limits_.cells;
    SheetCells cells(limits_, &held);
    source_->readSheet(sheet, cells);
    cells.forEachTextRow(handle);
}

}  // namespace Xls
