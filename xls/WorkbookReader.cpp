#include "xls/WorkbookReader.h"

#include "xls/SheetCells.h"
#include "xls/WorkbookSource.h"
#include "xls/XlsReader.h"
#include "xls/XlsxReader.h"

#include <QFile>

namespace Xls {

QByteArray readWorkbookFile(const QString& path, const ReadLimits& limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw XlsError(file.errorString());
    if (file.size() > limits.packageBytes)
        throw XlsError(QStringLiteral("工作簿太大：文件超过 %1 字节").arg(limits.packageBytes));
    const QByteArray bytes = file.read(limits.packageBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw XlsError(file.errorString());
    if (bytes.size() > limits.packageBytes)
        throw XlsError(QStringLiteral("工作簿太大：文件超过 %1 字节").arg(limits.packageBytes));
    return bytes;
}

std::unique_ptr<WorkbookSource> openWorkbook(const QByteArray& bytes, const ReadLimits& limits)
{
    // A ZIP archive starts with a local file header; anything else goes to the
    // .xls reader, which names what it is not.
    if (bytes.startsWith(QByteArrayLiteral("PK\x03\x04")))
        return openXlsx(bytes, limits);
    return openXls(bytes, limits);
}

QList<Sheet> readSheets(WorkbookSource& source, const ReadLimits& limits)
{
    qint64 budget = limits.cells;
    QList<Sheet> sheets;
    const QStringList names = source.sheetNames();
    for (int i = 0; i < names.size(); ++i) {
        SheetCells cells(limits, &budget);
        source.readSheet(i, cells);
        Sheet sheet;
        sheet.name = names[i];
        cells.toSheet(&sheet);
        sheets.append(std::move(sheet));
    }
    return sheets;
}

QList<Sheet> readWorkbook(const QString& path, const ReadLimits& limits)
{
    return readWorkbookFromBytes(readWorkbookFile(path, limits), limits);
}

QList<Sheet> readWorkbookFromBytes(const QByteArray& bytes, const ReadLimits& limits)
{
    return readSheets(*openWorkbook(bytes, limits), limits);
}

}  // namespace Xls
