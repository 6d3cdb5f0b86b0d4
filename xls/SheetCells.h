#pragma once
#include "xls/RowCells.h"
#include "xls/WorkbookSource.h"

#include <functional>
#include <limits>

namespace Xls {

// The cells of one worksheet that hold a value, as text, held by row while a
// reader walks the sheet; a row holds only its own cells, so a far cell costs
// one entry. Cells may come in any order; a later value of a cell replaces the
// earlier one.
class SheetCells : public CellSink {
public:
    // budget counts the cells the whole workbook may still hold and is
    // charged for this sheet.
    SheetCells(const ReadLimits& limits, qint64* budget);

    // Throws XlsError past the budget, or when the cells' texts hold more
    // characters than the shared texts may.
    void put(int row, int column, const QString& text) override;
    // The sheet's used range; throws XlsError when it is larger than the limits.
    void toSheet(Sheet* sheet);
    // Charges budget for the used range, as toSheet does, without building it.
    void charge(qint64* budget);
    // The first row of the used range; empty when the sheet holds no cell.
    QStringList headings();
    // The rows after the first of the used range that hold a text, each with
    // its number as the spreadsheet shows it (from 1).
    int textRowCount();
    void forEachTextRow(const std::function<void(int number, const QStringList& cells)>& handle);

private:
    QString tooLarge() const;
    int width() const { return maxColumn_ - minColumn_ + 1; }

    const ReadLimits& limits_;
    qint64* budget_;
    std::vector<RowCells> rows_;  // by workbook row
    qint64 count_ = 0;
    qint64 characters_ = 0;
    int minRow_ = std::numeric_limits<int>::max(), maxRow_ = -1;
    int minColumn_ = std::numeric_limits<int>::max(), maxColumn_ = -1;
};

}  // namespace Xls
