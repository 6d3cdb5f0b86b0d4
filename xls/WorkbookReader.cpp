#include "xls/WorkbookReader.h"

#include "xls/XlsReader.h"
#include "xls/XlsxReader.h"

#include <QFile>

namespace Xls {

QList<Sheet> readWorkbook(const QString& path, const ReadLimits& limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw XlsError(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw XlsError(file.errorString());
    return readWorkbookFromBytes(bytes, limits);
}

QList<Sheet> readWorkbookFromBytes(const QByteArray& bytes, const ReadLimits& limits)
{
    // A ZIP archive starts with a local file header; anything else goes to the
    // .xls reader, which names what it is not.
    if (bytes.startsWith(QByteArrayLiteral("PK\x03\x04")))
        return readXlsxSheets(bytes, limits);
    return readXlsSheets(bytes, limits);
}

}  // namespace Xls
