#pragma once
#include "xls/WorkbookRows.h"

namespace Xls {

// Walks the workbook as WorkbookRows::read does, with the reading on a thread
// of its own that runs at most about rowsAhead rows ahead: the handlers run on
// the caller's thread, in the workbook's order, while the next rows are read.
// What the reading throws is thrown here after the rows read before it; what
// a handler throws stops the reading and is passed on.
void ReadRowsAhead(WorkbookRows& workbook, const WorkbookRows::SheetStart& start,
    const WorkbookRows::RowHandler& handle, int rowsAhead = 4096);

}  // namespace Xls
