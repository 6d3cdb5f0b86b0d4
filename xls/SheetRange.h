#pragma once
#include "xls/WorkbookReader.h"

// The used range of a sheet against the limits: how many rows it spans and
// how many cells its rows cost, each row as wide as the range.
namespace Xls::SheetRange {

QString tooLarge(const ReadLimits& limits);
// Throws XlsError when the range spans more rows than the limits allow or its
// cells exceed the workbook's remaining budget, which is charged for them.
void charge(const ReadLimits& limits, int rowCount, qint64 cells, qint64* budget);

}  // namespace Xls::SheetRange
