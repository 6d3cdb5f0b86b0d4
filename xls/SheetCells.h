#pragma once
#include "xls/WorkbookReader.h"

#include <limits>
#include <vector>

namespace Xls {

// The cells of one worksheet that hold a value, as text, kept by row while a
// reader walks the sheet; a row holds only its own cells, so a far cell costs
// one entry. Cells may come in any order; a later value of a cell replaces the
// earlier one.
class SheetCells {
public:
    // maxRows and maxColumns are the format's own; budget counts the cells the
    // whole workbook may still hold and is charged for this sheet.
    SheetCells(const ReadLimits& limits, int maxRows, int maxColumns, qint64* budget);

    // Throws XlsError: a cell outside the format's sheet is damage.
    void put(int row, int column, const QString& text);
    // The sheet's used range; throws XlsError when it is larger than the limits.
    void toSheet(Sheet* sheet);

private:
    struct Cell {
        int column;
        QString text;
    };
    using Row = std::vector<Cell>;

    QString tooLarge() const;
    QStringList rowTexts(Row& cells, int width) const;

    const ReadLimits& limits_;
    const int maxRows_, maxColumns_;
    qint64* budget_;
    std::vector<Row> rows_;  // by workbook row
    qint64 count_ = 0;
    int minRow_ = std::numeric_limits<int>::max(), maxRow_ = -1;
    int minColumn_ = std::numeric_limits<int>::max(), maxColumn_ = -1;
};

}  // namespace Xls
