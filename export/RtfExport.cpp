/*
 * Writes an export as an RTF document with one table. The header goes first, then the titles in
 * bold, then each row pulled from the source until it returns false, and last the closing brace.
 * Cell texts must pass through rtfText before tableRow, which inserts them unescaped.
 */
#include "export/ExportFile.h"
#include "export/ExportWriter.h"

namespace {

constexpr int CellWidthTwips = 1600;

// RTF text is 7-bit: other characters as \uN? (N a signed 16-bit UTF-16 unit).
QByteArray rtfText(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u'\\' || unit == u'{' || unit == u'}') {
            out += '\\';
            out += char(unit);
        } else if (unit >= 0x20 && unit < 0x80) {
            out += char(unit);
        } else {
            out += "\\u" + QByteArray::number(qint16(unit)) + '?';
        }
    }
    return out;
}

QByteArray tableRow(const QList<QByteArray>& cells, bool bold)
{
    QByteArray row = "\\trowd\\trgaph60";
    for (qsizetype i = 0; i < cells.size(); ++i) {
        // \cellx takes a cell's right edge, not its width, hence the growing multiples: 1600,
        // 3200, 4800.
        row += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" +
            QByteArray::number(CellWidthTwips * (i + 1));
    }
    row += "\r\n";
    for (const QByteArray& cell : cells)
        row += "\\pard\\intbl" + QByteArray(bold ? "\\b " : " ") + cell + (bold ? "\\b0\\cell" : "\\cell") + "\r\n";
    row += "\\row\r\n";
    return row;
}

}  // namespace

void WriteRtfExport(const QString& path, const QStringList& titles, const ExportRowSource& next)
{
    ExportFile file(path);
    file.open();
    file.write("{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1\r\n"
               "{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\r\n\\f0\\fs18\r\n");
    QList<QByteArray> cells;
    for (const QString& title : titles)
        cells << rtfText(title);
    file.write(tableRow(cells, true));
    QList<ExportCell> row;
    while (next(row)) {
        cells.clear();
        for (const ExportCell& cell : row)
            cells << rtfText(ExportCellText(cell));
        file.write(tableRow(cells, false));
    }
    file.write("\\pard\r\n}\r\n");
    file.commit();
}
