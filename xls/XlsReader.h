#pragma once
#include "xls/WorkbookSource.h"

namespace Xls {

// An Excel 97-2003 workbook (BIFF8 in an OLE2 compound file). Throws XlsError;
// an encrypted workbook, an older (Excel 5.0/95) one and a cell beyond column
// 256 are named as such.
std::unique_ptr<WorkbookSource> openXls(const QByteArray& bytes, const ReadLimits& limits);

// Every worksheet, as readWorkbook describes.
QList<Sheet> readXlsSheets(const QByteArray& bytes, const ReadLimits& limits);

}  // namespace Xls
