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

SheetPass::SheetPass(const ReadLimits& limits, qint64* budget, const HeadingHandler& start, const RowHandler& handle)
    : limits_(limits), budget_(budget), sheetBudget_(*budget), start_(start), handle_(handle)
{
}

void SheetPass::put(int row, int column, const QString& text)
{
    if (++count_ > sheetBudget_)
        throw XlsError(SheetRange::tooLarge(limits_));
    if (row != row_) {
        if (row < row_)
            throw SheetOutOfOrder();
        endRow();
        row_ = row;
        if (headingRow_ >= 0)
            chargeRow();
    }
    if (headingRow_ >= 0 && (column < firstColumn_ || column >= firstColumn_ + width_))
        throw SheetOutOfOrder();
    current_.add(column, text);
}

// A row's cells cost as many as the heading row spans; past a budget the
// sheet is read to its end to learn how large it is, as the refusal names it.
void SheetPass::chargeRow()
{
    if (row_ - headingRow_ + 1 > limits_.rows)
        overRows_ = true;
    if (!overCells_ && width_ > *budget_)
        overCells_ = true;
    if (!overCells_)
        *budget_ -= width_;
}

void SheetPass::startHeadings()
{
    headingRow_ = row_;
    firstColumn_ = std::numeric_limits<int>::max();
    int lastColumn = -1;
    current_.forEachColumn([&](int column) {
        firstColumn_ = std::min(firstColumn_, column);
        lastColumn = std::max(lastColumn, column);
    });
    width_ = lastColumn - firstColumn_ + 1;
    chargeRow();
    wanted_ = start_(current_.texts(firstColumn_, width_));
}

void SheetPass::endRow()
{
    if (current_.isEmpty())
        return;
    if (headingRow_ < 0)
        startHeadings();
    else if (wanted_ && !overRows_ && !overCells_ && current_.hasText())
        handle_(row_ + 1, current_.texts(firstColumn_, width_));
    current_.clear();
}

void SheetPass::finish()
{
    endRow();
    if (overRows_)
        throw XlsError(QStringLiteral("工作表有%1行，超过可读取的%2行").arg(row_ - headingRow_ + 1).arg(limits_.rows));
    if (overCells_)
        throw XlsError(SheetRange::tooLarge(limits_));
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
