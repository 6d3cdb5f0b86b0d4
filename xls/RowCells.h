#pragma once
#include <QStringList>

#include <vector>

namespace Xls {

// The cells of one row as a reader meets them: any column order, a later
// value of a cell replacing the earlier one.
class RowCells {
public:
    void add(int column, const QString& text) { cells_.push_back({column, text}); }
    bool isEmpty() const { return cells_.empty(); }
    // Whether a cell's final value is a text that is not empty.
    bool hasText();
    // The texts of the columns from firstColumn on, width of them.
    QStringList texts(int firstColumn, int width);
    template <typename Visit>
    void forEachColumn(Visit visit) const
    {
        for (const Cell& c : cells_)
            visit(c.column);
    }
    void clear() { std::vector<Cell>().swap(cells_); }

private:
    struct Cell {
        int column;
        QString text;
    };
    void sort();

    std::vector<Cell> cells_;
};

}  // namespace Xls
