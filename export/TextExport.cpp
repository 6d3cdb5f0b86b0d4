#include "base/Codec.h"
#include "export/ExportFile.h"
#include "export/ExportWriter.h"

#include <QStringList>

namespace {

const QString LineBreak = QStringLiteral("\r\n");
constexpr qsizetype EncodeBlock = 1 << 15;

// Rows joined by CR LF, none after the last; text in GB18030 as the desk's other files.
void writeLines(const QString& path, const QStringList& titles, const ExportRowSource& next,
    QString (*line)(const QStringList& cells))
{
    ExportFile file(path);
    file.open();
    // Encoded a block of lines at a time: GB18030 keeps no state across lines.
    QString text = line(titles);
    QList<ExportCell> row;
    QStringList cells;
    while (next(row)) {
        cells.clear();
        for (const ExportCell& cell : row)
            cells << ExportCellText(cell);
        text += LineBreak + line(cells);
        if (text.size() >= EncodeBlock) {
            file.write(Codec::toGb18030(text));
            text.clear();
        }
    }
    file.write(Codec::toGb18030(text));
    file.commit();
}

// A cell of the .txt export on its line: a tab, CR or LF inside it written
// as \t, \r or \n, a backslash as \\, so that every value stays in its cell.
QString escapedCell(const QString& cell)
{
    QString text;
    text.reserve(cell.size());
    for (const QChar character : cell) {
        switch (character.unicode()) {
        case u'\t': text += QStringLiteral("\\t"); break;
        case u'\r': text += QStringLiteral("\\r"); break;
        case u'\n': text += QStringLiteral("\\n"); break;
        case u'\\': text += QStringLiteral("\\\\"); break;
        default: text += character;
        }
    }
    return text;
}

QString tabLine(const QStringList& cells)
{
    QStringList escaped;
    for (const QString& cell : cells)
        escaped << escapedCell(cell);
    return escaped.join(u'\t');
}

}  // namespace

void WriteTextExport(const QString& path, const QStringList& titles, const ExportRowSource& next)
{
    writeLines(path, titles, next, tabLine);
}

QString CsvExportLine(const QStringList& cells)
{
    QString line;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += u';';
        line += u'"' + QString(cells[i]).replace(u'"', QStringLiteral("\"\"")) + u'"';
    }
    return line;
}

void WriteCsvExport(const QString& path, const QStringList& titles, const ExportRowSource& next)
{
    writeLines(path, titles, next, CsvExportLine);
}
