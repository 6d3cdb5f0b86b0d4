#pragma once
#include "xls/WorkbookReader.h"

namespace Xls {

// Every worksheet of an Excel 97-2003 workbook (BIFF8 in an OLE2 compound
// file), as readWorkbook describes. Throws XlsError; an encrypted workbook, an
// older (Excel 5.0/95) one and a cell beyond column 256 are named as such.
QList<Sheet> readXlsSheets(const QByteArray& bytes, const ReadLimits& limits);

}  // namespace Xls
