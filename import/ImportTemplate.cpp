/*
 * Writes a sheet that holds a heading row and no data. Column formats and headings both come from
 * ReimbursementColumns::titles(), so they line up column by column.
 */
#include "import/ImportTemplate.h"

#include "export/ExportError.h"
#include "export/XlsColumns.h"
#include "store/ReimbursementColumns.h"
#include "xls/XlsWriter.h"

void WriteImportTemplate(const QString& path)
{
    Xls::WorkbookWriter writer(path);
    writer.beginSheet(QStringLiteral("Sheet1"));
    writer.setColumnFormats(XlsColumnFormats(ReimbursementColumns::titles()));
    QList<Xls::Cell> headings;
    for (const QString& name : ReimbursementColumns::titles())
        headings.append(name);
    writer.appendRow(headings);
    // A failed save comes back as text and is turned into an exception here.
    if (const QString error = writer.save(path); !error.isEmpty())
        throw ExportError(error);
}
