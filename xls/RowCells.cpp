#include "xls/RowCells.h"

#include <algorithm>

namespace Xls {

void RowCells::sort()
{
    // By column, a later value after an earlier one of the same cell.
    std::stable_sort(cells_.begin(), cells_.end(), [](const Cell& a, const Cell& b) { return a.column < b.column; });
}

bool RowCells::hasText()
{
    sort();
    for (size_t i = 0; i < cells_.size(); ++i) {
        const bool last = i + 1 == cells_.size() || cells_[i + 1].column != cells_[i].column;
        if (last && !cells_[i].text.isEmpty())
            return true;
    }
    return false;
}

QStringList RowCells::texts(int firstColumn, int width)
{
    sort();
    QStringList texts(width);
    for (const Cell& c : cells_)
        texts[c.column - firstColumn] = c.text;
    return texts;
}

}  // namespace Xls
