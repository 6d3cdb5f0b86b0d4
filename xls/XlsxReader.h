#pragma once
#include "xls/WorkbookSource.h"

namespace Xls {

// An Excel 2007+ workbook (.xlsx: a ZIP of XML parts). Each part is unpacked
// as it is parsed, up to a size of its own, so a small file that unpacks to a
// huge one is refused. Throws XlsError.
std::unique_ptr<WorkbookSource> openXlsx(const QByteArray& bytes, const ReadLimits& limits);

// Every worksheet, as readWorkbook describes.
QList<Sheet> readXlsxSheets(const QByteArray& bytes, const ReadLimits& limits);

}  // namespace Xls
