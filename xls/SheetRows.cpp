#include "xls/SheetRows.h"

#include "xls/SheetRange.h"

#include <algorithm>

namespace Xls {

SheetSurvey::SheetSurvey(const ReadLimits& limits, qint64* budget) : limits_(limits), budget_(budget) { }

void SheetSurvey::put(int row, int column, const QString& text)
{
    if (++count_ > *budget_)
        throw XlsError(SheetRange::tooLarge(limits_));
    if (row != row_) {
        if (row < row_)
            throw SheetOutOfOrder();
        endRow();
        row_ = row;
    }
    if (size_t(row) >= rowsWithCells_.size())
        rowsWithCells_.resize(size_t(row) + 1);
    rowsWithCells_[size_t(row)] = true;
    current_.add(column, text);
    minRow_ = std::min(minRow_, row);
    maxRow_ = std::max(maxRow_, row);
    minColumn_ = std::min(minColumn_, column);
    maxColumn_ = std::max(maxColumn_, column);
}

void SheetSurvey::endRow()
{
    if (current_.isEmpty())
        return;
    if (row_ == minRow_)
        std::swap(headingCells_, current_);
    else if (current_.hasText())
        ++textRows_;
    current_.clear();
}

void SheetSurvey::finish()
{
    endRow();
    if (isEmpty())
        return;
    const qint64 rowsWithCells = std::count(rowsWithCells_.begin(), rowsWithCells_.end(), true);
    SheetRange::charge(limits_, maxRow_ - minRow_ + 1, rowsWithCells * width(), budget_);
    headings_ = headingCells_.texts(minColumn_, width());
    headingCells_.clear();
}

RowStream::RowStream(int headingRow, int firstColumn, int width, const RowHandler& handle)
    : headingRow_(headingRow), firstColumn_(firstColumn), width_(width), handle_(handle)
{
}

void RowStream::put(int row, int column, const QString& text)
{
    if (row != row_) {
        endRow();
        row_ = row;
    }
    current_.add(column, text);
}

void RowStream::endRow()
{
    if (row_ > headingRow_ && current_.hasText())
        handle_(row_ + 1, current_.texts(firstColumn_, width_));
    current_.clear();
}

}  // namespace Xls
