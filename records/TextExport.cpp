/*
 * Writes the titles and then the rows of an export to a text file, either tab-separated or quoted
 * with semicolons. Both public functions share writeLines, which pulls rows from the source until
 * it returns false, and differ only in the function that turns cells into a line.
 */
#include "app/Codec.h"
#include "records/ExportFile.h"
#include "records/ExportWriter.h"

#include <QStringList>

namespace {

const QString LineBreak = QStringLiteral("\r\n");

// Rows joined by CR LF, none after the last; text in GB18030 as the desk's other files.
QString writeLines(const QString& path, const QStringList& titles, const ExportRowSource& next,
                   QString (*line)(const QStringList& cells))
{
    ExportFile file(path);
    // If the file cannot be opened, the error text is returned before a row is fetched.
    if (QString error = file.open(); !error.isEmpty())
        return error;
    file.write(Codec::toGb18030(line(titles)));
    QList<ExportCell> row;
    QStringList cells;
    while (next(row)) {
        cells.clear();
        for (const ExportCell& cell : row)
            cells << ExportCellText(cell);
        file.write(Codec::toGb18030(LineBreak + line(cells)));
    }
    // The result of commit() is passed to the caller, so it has to be checked even after all rows
    // were written.
    return file.commit();
}

QString tabLine(const QStringList& cells)
{
    return cells.join(u'\t');
}

QString csvLine(const QStringList& cells)
{
    QString line;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += u';';
        // Quotes inside a cell are doubled: the cells 12 and a"b become "12";"a""b".
        line += u'"' + QString(cells[i]).replace(u'"', QStringLiteral("\"\"")) + u'"';
    }
    return line;
}

}  // namespace

QString WriteTextExport(const QString& path, const QStringList& titles, const ExportRowSource& next)
{
    return writeLines(path, titles, next, tabLine);
}

QString WriteCsvExport(const QString& path, const QStringList& titles, const ExportRowSource& next)
{
    return writeLines(path, titles, next, csvLine);
}
