#include "xls/SheetCells.h"

#include "xls/SheetRange.h"

#include <algorithm>

namespace Xls {

SheetCells::SheetCells(const ReadLimits& limits, qint64* budget) : limits_(limits), budget_(budget) { }

QString SheetCells::tooLarge() const
{
    return SheetRange::tooLarge(limits_);
}

void SheetCells::put(int row, int column, const QString& text)
{
    if (++count_ > *budget_)
        throw XlsError(tooLarge());
    characters_ += text.size();
    if (characters_ > limits_.sharedStringCharacters)
        throw XlsError(QStringLiteral("工作簿太大：单元格文本超过%1个字符").arg(limits_.sharedStringCharacters));
    if (size_t(row) >= rows_.size())
        rows_.resize(size_t(row) + 1);
    rows_[size_t(row)].add(column, text);
    minRow_ = std::min(minRow_, row);
    maxRow_ = std::max(maxRow_, row);
    minColumn_ = std::min(minColumn_, column);
    maxColumn_ = std::max(maxColumn_, column);
}

void SheetCells::charge(qint64* budget)
{
    if (maxRow_ < 0)
        return;
    const qint64 rowsWithValues = std::count_if(
        rows_.begin() + minRow_, rows_.begin() + maxRow_ + 1, [](const RowCells& cells) { return !cells.isEmpty(); });
    SheetRange::charge(limits_, maxRow_ - minRow_ + 1, rowsWithValues * width(), budget);
}

void SheetCells::toSheet(Sheet* sheet)
{
    if (maxRow_ < 0)
        return;
    charge(budget_);
    const QStringList emptyRow(width());
    sheet->headingRow = minRow_;
    sheet->headings = headings();
    sheet->rows.reserve(maxRow_ - minRow_);
    for (int r = minRow_ + 1; r <= maxRow_; ++r) {
        RowCells& cells = rows_[size_t(r)];
        sheet->rows.append(cells.isEmpty() ? emptyRow : cells.texts(minColumn_, width()));
        cells.clear();
    }
}

QStringList SheetCells::headings()
{
    return maxRow_ < 0 ? QStringList() : rows_[size_t(minRow_)].texts(minColumn_, width());
}

int SheetCells::textRowCount()
{
    int count = 0;
    if (maxRow_ < 0)
        return 0;
    for (int r = minRow_ + 1; r <= maxRow_; ++r)
        count += rows_[size_t(r)].hasText() ? 1 : 0;
    return count;
}

void SheetCells::forEachTextRow(const std::function<void(int number, const QStringList& cells)>& handle)
{
    if (maxRow_ < 0)
        return;
    for (int r = minRow_ + 1; r <= maxRow_; ++r) {
        RowCells& cells = rows_[size_t(r)];
        if (cells.hasText())
            handle(r + 1, cells.texts(minColumn_, width()));
        cells.clear();
    }
}

}  // namespace Xls
