#pragma once
#include "xls/WorkbookReader.h"

namespace Xls {

// Every worksheet of an Excel 2007+ workbook (.xlsx: a ZIP of XML parts), as
// readWorkbook describes. Each part is read up to a size of its own, so a
// small file that unpacks to a huge one is refused. Throws XlsError.
QList<Sheet> readXlsxSheets(const QByteArray& bytes, const ReadLimits& limits);

}  // namespace Xls
