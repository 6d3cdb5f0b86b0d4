#include "xls/SheetRange.h"

namespace Xls::SheetRange {

QString tooLarge(const ReadLimits& limits)
{
    return QStringLiteral("工作表太大：最多可读取%1个单元格，请分成几个工作簿导入").arg(limits.cells);
}

void charge(const ReadLimits& limits, int rowCount, qint64 cells, qint64* budget)
{
    if (rowCount > limits.rows)
        throw XlsError(QStringLiteral("工作表有%1行，超过可读取的%2行").arg(rowCount).arg(limits.rows));
    if (cells > *budget)
        throw XlsError(tooLarge(limits));
    *budget -= cells;
}

}  // namespace Xls::SheetRange
