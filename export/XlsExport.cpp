#include "export/ExportError.h"
#include "export/ExportWriter.h"
#include "export/XlsColumns.h"
#include "xls/XlsWriter.h"

void WriteXlsExport(const QString& path, const QStringList& titles, const ExportRowSource& next)
{
    QList<Xls::Cell> titleRow;
    for (const QString& title : titles)
        titleRow << title;

    const QList<Xls::ColumnFormat> formats = XlsColumnFormats(titles);
    // The finished sheets wait beside the target; the workbook stops as soon
    // as it grows past what one import reads back.
    Xls::WorkbookWriter workbook(path);
    int sheet = 1;
    // The cells take their formats as they are appended; each sheet's widths
    // fit its own rows and are set once it is full.
    XlsColumnWidths widths(titles);
    workbook.beginSheet(QStringLiteral("Sheet1"));
    workbook.setColumnFormats(formats);
    workbook.appendRow(titleRow);
    int rowsInSheet = 1;
    QList<ExportCell> row;
    while (next(row)) {
        if (rowsInSheet == Xls::MaxRowsPerSheet) {
            workbook.setColumnFormats(widths.applyTo(formats));
            widths = XlsColumnWidths(titles);
            workbook.beginSheet(QStringLiteral("Sheet%1").arg(++sheet));
            workbook.setColumnFormats(formats);
            workbook.appendRow(titleRow);
            rowsInSheet = 1;
        }
        if (!workbook.appendRow(row))
            throw ExportError(workbook.error());
        widths.measure(row);
        ++rowsInSheet;
    }
    workbook.setColumnFormats(widths.applyTo(formats));
    if (const QString error = workbook.save(path); !error.isEmpty())
        throw ExportError(error);
}
