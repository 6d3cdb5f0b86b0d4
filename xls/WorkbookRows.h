#pragma once
#include "xls/WorkbookReader.h"

#include <functional>
#include <memory>

namespace Xls {

class WorkbookSource;

// Reads a workbook's sheets in one pass, handing each row over as it is read
// and holding one row at a time: the budgets of the limits are checked as the
// rows go by, so a workbook that breaks one midway is refused only there.
// Cells become text as readWorkbook describes. A sheet that is not laid out
// as a table (rows out of order, a row reaching past the heading row's
// columns), which no spreadsheet program writes, stops the pass with
// SheetOutOfOrder: SheetRowSource reads such a workbook.
class WorkbookRows {
public:
    // sheet: its place in the workbook; headings: its first row. Returns
    // whether its rows are wanted; a sheet not wanted is still read through
    // for the budgets. A sheet without any value is not announced.
    using SheetStart = std::function<bool(int sheet, const QString& name, const QStringList& headings)>;
    // number: the row's number as the spreadsheet shows it (from 1); cells:
    // the row's texts, as many as the sheet's headings.
    using RowHandler = std::function<void(int number, const QStringList& cells)>;

    // Reads the workbook's own parts (sheet list, shared texts, formats).
    // Throws XlsError as readWorkbook does.
    explicit WorkbookRows(const QString& path, const ReadLimits& limits = {});
    static WorkbookRows fromBytes(const QByteArray& bytes, const ReadLimits& limits = {});
    WorkbookRows(WorkbookRows&&) noexcept;
    ~WorkbookRows();

    // The rows after the heading row the sheets declare (their dimensions),
    // for a progress to go by: a sheet's rows may be fewer, or more.
    int declaredRows() const;
    // Walks every sheet once, in the workbook's order. Throws XlsError,
    // SheetOutOfOrder, and passes on whatever the handlers throw.
    void read(const SheetStart& start, const RowHandler& handle);

private:
    WorkbookRows(const QByteArray& bytes, const ReadLimits& limits);

    ReadLimits limits_;
    std::unique_ptr<WorkbookSource> source_;
};

}  // namespace Xls
