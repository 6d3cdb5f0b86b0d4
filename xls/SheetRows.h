#pragma once
#include "xls/RowCells.h"
#include "xls/WorkbookSource.h"

#include <functional>
#include <limits>
#include <vector>

namespace Xls {

using RowHandler = std::function<void(int number, const QStringList& cells)>;

// Thrown by SheetSurvey at the first row that comes after a later one.
struct SheetOutOfOrder { };

// Learns a sheet's used range, headings and rows holding a text in one walk,
// holding one row at a time, while its rows come in order (as every
// spreadsheet program writes them); a sheet whose rows do not has to be held
// to be read, and the walk stops at once with SheetOutOfOrder. Charges the
// workbook's budget of cells as SheetCells does.
class SheetSurvey : public CellSink {
public:
    SheetSurvey(const ReadLimits& limits, qint64* budget);

    void put(int row, int column, const QString& text) override;
    // The sheet ended. Throws XlsError when it is larger than the limits.
    void finish();

    bool isEmpty() const { return maxRow_ < 0; }
    int firstColumn() const { return minColumn_; }
    int width() const { return maxColumn_ - minColumn_ + 1; }
    int headingRow() const { return minRow_; }
    QStringList headings() { return headings_; }
    int textRowCount() const { return textRows_; }

private:
    void endRow();

    const ReadLimits& limits_;
    qint64* budget_;
    qint64 count_ = 0;
    std::vector<bool> rowsWithCells_;
    RowCells current_, headingCells_;
    int row_ = -1;
    int textRows_ = 0;
    QStringList headings_;
    int minRow_ = std::numeric_limits<int>::max(), maxRow_ = -1;
    int minColumn_ = std::numeric_limits<int>::max(), maxColumn_ = -1;
};

// Walks a sheet once, handing its rows over as they are read, while the sheet
// keeps the shape of a table as spreadsheet programs write one: rows in order,
// and no later row reaching past the columns of the heading row (the first
// row that holds a cell). The heading row goes to start, whose answer tells
// whether the sheet's rows are wanted; each later row holding a text goes to
// handle, as wide as the heading row. The budgets are those of SheetSurvey
// with the same messages, the cells of the range charged a row at a time: a
// sheet that breaks them stops handing rows where it breaks them, and
// finish() refuses it. A sheet that leaves the shape stops the walk with
// SheetOutOfOrder at once.
class SheetPass : public CellSink {
public:
    using HeadingHandler = std::function<bool(const QStringList& headings)>;

    SheetPass(const ReadLimits& limits, qint64* budget, const HeadingHandler& start, const RowHandler& handle);

    void put(int row, int column, const QString& text) override;
    // The sheet ended. Throws XlsError when it is larger than the limits.
    void finish();

private:
    void endRow();
    void startHeadings();
    void chargeRow();

    const ReadLimits& limits_;
    qint64* budget_;
    const qint64 sheetBudget_;  // the workbook's budget when the sheet began
    const HeadingHandler& start_;
    const RowHandler& handle_;
    qint64 count_ = 0;
    RowCells current_;
    int row_ = -1;
    int headingRow_ = -1;
    int firstColumn_ = 0, width_ = 0;
    bool wanted_ = false;
    bool overRows_ = false, overCells_ = false;
};

// Hands the rows of a surveyed sheet whose rows come in order to a handler as
// they are read: the rows after the heading row that hold a text, each as wide
// as the used range.
class RowStream : public CellSink {
public:
    RowStream(int headingRow, int firstColumn, int width, const RowHandler& handle);

    void put(int row, int column, const QString& text) override;
    void finish() { endRow(); }

private:
    void endRow();

    const int headingRow_, firstColumn_, width_;
    const RowHandler& handle_;
    RowCells current_;
    int row_ = -1;
};

}  // namespace Xls
