#include "xls/SheetCells.h"

#include <algorithm>

namespace Xls {

SheetCells::SheetCells(const ReadLimits& limits, int maxRows, int maxColumns, qint64* budget)
    : limits_(limits), maxRows_(maxRows), maxColumns_(maxColumns), budget_(budget)
{
}

QString SheetCells::tooLarge() const
{
    return QStringLiteral("工作表太大：最多可读取%1个单元格，请分成几个工作簿导入").arg(limits_.cells);
}

void SheetCells::put(int row, int column, const QString& text)
{
    if (row < 0 || row >= maxRows_ || column < 0 || column >= maxColumns_)
        throw XlsError(QStringLiteral("工作簿文件不完整或已损坏"));
    if (++count_ > *budget_)
        throw XlsError(tooLarge());
    if (size_t(row) >= rows_.size())
        rows_.resize(size_t(row) + 1);
    rows_[size_t(row)].push_back({column, text});
    minRow_ = std::min(minRow_, row);
    maxRow_ = std::max(maxRow_, row);
    minColumn_ = std::min(minColumn_, column);
    maxColumn_ = std::max(maxColumn_, column);
}

QStringList SheetCells::rowTexts(Row& cells, int width) const
{
    // Sorted by column, a later value after an earlier one of the same cell.
    std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.column < b.column; });
    QStringList texts(width);
    for (const Cell& c : cells)
        texts[c.column - minColumn_] = c.text;
    return texts;
}

void SheetCells::toSheet(Sheet* sheet)
{
    if (maxRow_ < 0)
        return;
    const int width = maxColumn_ - minColumn_ + 1;
    const int rowCount = maxRow_ - minRow_ + 1;
    if (rowCount > limits_.rows)
        throw XlsError(QStringLiteral("工作表有%1行，超过可读取的%2行").arg(rowCount).arg(limits_.rows));
    const qint64 rowsWithValues = std::count_if(rows_.begin() + minRow_, rows_.begin() + maxRow_ + 1,
                                                [](const Row& cells) { return !cells.empty(); });
    if (rowsWithValues * width > *budget_)
        throw XlsError(tooLarge());
    *budget_ -= rowsWithValues * width;
    const QStringList emptyRow(width);
    sheet->headingRow = minRow_;
    sheet->headings = rowTexts(rows_[size_t(minRow_)], width);
    sheet->rows.reserve(rowCount - 1);
    for (int r = minRow_ + 1; r <= maxRow_; ++r) {
        Row& cells = rows_[size_t(r)];
        sheet->rows.append(cells.empty() ? emptyRow : rowTexts(cells, width));
        Row().swap(cells);
    }
}

}  // namespace Xls
