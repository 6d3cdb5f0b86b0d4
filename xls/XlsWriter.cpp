#include "xls/XlsWriter.h"

#include "xls/BiffRecords.h"
#include "xls/CompoundFile.h"
#include "xls/SharedStringTable.h"

#include <QDir>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <cmath>

namespace Xls {
namespace {

using namespace Biff;

// The cell formats, after the 15 style XFs: general, text ("@", built-in
// number format 49) and two decimals ("0.00", built-in number format 2).
constexpr quint16 GeneralXf = 15;
constexpr quint16 TextXf = 16;
constexpr quint16 TwoDecimalsXf = 17;
constexpr quint16 TextFormat = 49;
constexpr quint16 TwoDecimalsFormat = 2;
// The COLINFO record: a column's width and format. Its width counts 1/256 of a character.
constexpr quint16 ColInfo = 0x007D;
constexpr int WidthUnitsPerCharacter = 256;

quint16 xfOf(const QList<ColumnFormat>& formats, int column)
{
    if (column >= formats.size())
        return GeneralXf;
    switch (formats[column].kind) {
    case ColumnFormat::Text: return TextXf;
    case ColumnFormat::TwoDecimals: return TwoDecimalsXf;
    case ColumnFormat::General: break;
    }
    return GeneralXf;
}

QByteArray cellXf(quint16 numberFormat)
{
    QByteArray xf = QByteArray::fromHex("000000000100200000000000000000000000C020");
    qToLittleEndian(numberFormat, xf.data() + 2);
    if (numberFormat != 0)
        xf[9] = char(0x04);  // the number format differs from the style's
    return xf;
}

QByteArray bof(quint16 type)
{
    QByteArray d;
    put16(d, Biff8Version);
    put16(d, type);
    put16(d, 0x0DBB);  // build
    put16(d, 0x07CC);  // year
    put32(d, 0x00000000);
    put32(d, 0x00000206);  // lowest BIFF version that can read it
    return d;
}

void putGlobalsHead(QByteArray& out)
{
    putRecord(out, Bof, bof(BofGlobals));
    QByteArray codePage;
    put16(codePage, 1200);  // UTF-16
    putRecord(out, CodePage, codePage);

    QByteArray window;
    for (quint16 v : {quint16(0x0168), quint16(0x001E), quint16(0x3A98), quint16(0x2328), quint16(0x0038),
                      quint16(0), quint16(0), quint16(1), quint16(0x0258)})
        put16(window, v);
    putRecord(out, Window1, window);

    // Font 4 does not exist in BIFF, so five records make fonts 0-3 and 5.
    for (int i = 0; i < 5; ++i) {
        QByteArray font;
        put16(font, 200);     // 10 pt
        put16(font, 0);       // no attributes
        put16(font, 0x7FFF);  // automatic colour
        put16(font, 400);     // normal weight
        put16(font, 0);
        font.append(char(0)).append(char(0)).append(char(0)).append(char(0));
        const QByteArray name("Arial");
        font.append(char(name.size())).append(char(0)).append(name);
        putRecord(out, Font, font);
    }

    const QByteArray styleXf = QByteArray::fromHex("00000000F5FF200000F40000000000000000C020");
    for (int i = 0; i < 15; ++i)
        putRecord(out, Xf, styleXf);
    putRecord(out, Xf, cellXf(0));
    putRecord(out, Xf, cellXf(TextFormat));
    putRecord(out, Xf, cellXf(TwoDecimalsFormat));

    QByteArray normal;
    put16(normal, 0x8000);  // built-in style of XF 0
    normal.append(char(0)).append(char(0xFF));
    putRecord(out, Style, normal);
}

QByteArray boundSheet(quint32 position, const QString& name)
{
    QByteArray d;
    put32(d, position);
    d.append(char(0));  // visible
    d.append(char(0));  // worksheet
    d.append(char(name.size()));
    d.append(char(1));  // UTF-16 characters
    for (QChar c : name)
        put16(d, c.unicode());
    return d;
}

void putColumnInfo(QByteArray& out, const QList<ColumnFormat>& formats)
{
    for (int column = 0; column < formats.size() && column < MaxColumnsPerSheet; ++column) {
        const ColumnFormat& format = formats[column];
        if (format.kind == ColumnFormat::General && format.widthCharacters <= 0)
            continue;
        QByteArray info;
        put16(info, quint16(column));
        put16(info, quint16(column));
        const int width = format.widthCharacters > 0 ? format.widthCharacters : 8;
        put16(info, quint16(std::min(width, 255) * WidthUnitsPerCharacter));
        put16(info, xfOf(formats, column));
        put16(info, 0);  // visible, not collapsed
        put16(info, 0);
        putRecord(out, ColInfo, info);
    }
}

void putSheetHead(QByteArray& out, int rows, int columns, const QList<ColumnFormat>& formats)
{
    putRecord(out, Bof, bof(BofWorksheet));
    putColumnInfo(out, formats);
    QByteArray dim;
    put32(dim, 0);
    put32(dim, quint32(rows));
    put16(dim, 0);
    put16(dim, quint16(columns));
    put16(dim, 0);
    putRecord(out, Dimensions, dim);
}

void putSheetTail(QByteArray& out, bool selected)
{
    QByteArray window;
    put16(window, selected ? 0x06B6 : 0x00B6);
    put16(window, 0);     // top row
    put16(window, 0);     // left column
    put32(window, 0x40);  // default grid line colour
    put16(window, 0);
    put16(window, 0);
    put32(window, 0);
    putRecord(out, Window2, window);
    putRecord(out, Eof, {});
}

void putCellHead(QByteArray& out, quint16 id, quint16 size, int row, int column, quint16 xf)
{
    put16(out, id);
    put16(out, size);
    put16(out, quint16(row));
    put16(out, quint16(column));
    put16(out, xf);
}

// RK holds a 30-bit signed integer exactly.
bool fitsRk(qint64 v) { return v >= -(qint64(1) << 29) && v < (qint64(1) << 29); }

QString invalidSheetNameCharacters() { return QStringLiteral("[]:*?/\\"); }

}  // namespace

QString WorkbookWriter::uniqueSheetName(const QString& requested) const
{
    QString base;
    for (QChar c : requested)
        base += invalidSheetNameCharacters().contains(c) ? QChar('_') : c;
    base = base.trimmed().left(31);
    if (base.isEmpty())
        base = QStringLiteral("Sheet%1").arg(sheets_.size() + 1);
    auto taken = [this](const QString& name) {
        for (const Sheet& s : sheets_)
            if (s.name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    QString name = base;
    for (int n = 2; taken(name); ++n) {
        const QString suffix = QStringLiteral("(%1)").arg(n);
        name = base.left(31 - suffix.size()) + suffix;
    }
    return name;
}

void WorkbookWriter::beginSheet(const QString& name)
{
    Sheet sheet;
    sheet.name = uniqueSheetName(name);
    sheets_.append(sheet);
}

void WorkbookWriter::setColumnFormats(const QList<ColumnFormat>& columns)
{
    if (sheets_.isEmpty())
        beginSheet(QStringLiteral("Sheet1"));
    sheets_.last().columnFormats = columns;
}

quint32 WorkbookWriter::sharedString(const QString& text)
{
    ++stringReferences_;
    auto it = indexOf_.constFind(text);
    if (it != indexOf_.constEnd())
        return *it;
    const quint32 index = quint32(strings_.size());
    strings_.append(text);
    indexOf_.insert(text, index);
    return index;
}

void WorkbookWriter::appendRow(const QList<Cell>& cells)
{
    if (sheets_.isEmpty())
        beginSheet(QStringLiteral("Sheet1"));
    Sheet& sheet = sheets_.last();
    const int row = sheet.rows++;
    sheet.columns = std::max(sheet.columns, int(cells.size()));
    if (row >= MaxRowsPerSheet || cells.size() > MaxColumnsPerSheet)
        return;  // save() refuses the sheet
    QByteArray& out = sheet.cells;
    for (int col = 0; col < cells.size(); ++col) {
        const Cell& cell = cells[col];
        const quint16 xf = xfOf(sheet.columnFormats, col);
        if (const auto* i = std::get_if<qint64>(&cell)) {
            if (fitsRk(*i)) {
                putCellHead(out, Rk, 10, row, col, xf);
                put32(out, (quint32(qint32(*i)) << 2) | 0x2);
            } else {
                putCellHead(out, Number, 14, row, col, xf);
                putDouble(out, double(*i));
            }
        } else if (const auto* d = std::get_if<double>(&cell)) {
            putCellHead(out, Number, 14, row, col, xf);
            putDouble(out, *d);
        } else if (const auto* s = std::get_if<QString>(&cell); s && !s->isEmpty()) {
            putCellHead(out, LabelSst, 10, row, col, xf);
            put32(out, sharedString(*s));
        } else {
            putCellHead(out, Blank, 6, row, col, xf);
        }
    }
}

QString WorkbookWriter::save(const QString& path)
{
    if (sheets_.isEmpty())
        beginSheet(QStringLiteral("Sheet1"));
    for (const Sheet& sheet : sheets_) {
        if (sheet.rows > MaxRowsPerSheet)
            return QStringLiteral("工作表“%1”有 %2 行，超过Excel 97-2003工作簿每个工作表 %3 行的上限")
                .arg(sheet.name).arg(sheet.rows).arg(MaxRowsPerSheet);
        if (sheet.columns > MaxColumnsPerSheet)
            return QStringLiteral("工作表“%1”有 %2 列，超过Excel 97-2003工作簿每个工作表 %3 列的上限")
                .arg(sheet.name).arg(sheet.columns).arg(MaxColumnsPerSheet);
    }

    QByteArray stream;
    putGlobalsHead(stream);
    // Each BOUNDSHEET holds its sheet's position, known once the globals are laid out.
    QList<int> boundSheetAt;
    for (const Sheet& sheet : sheets_) {
        boundSheetAt.append(stream.size());
        putRecord(stream, BoundSheet, boundSheet(0, sheet.name));
    }
    writeSharedStrings(stream, strings_, stringReferences_);
    putRecord(stream, Eof, {});

    for (int i = 0; i < sheets_.size(); ++i) {
        const Sheet& sheet = sheets_[i];
        qToLittleEndian(quint32(stream.size()), stream.data() + boundSheetAt[i] + 4);
        putSheetHead(stream, sheet.rows, sheet.columns, sheet.columnFormats);
        stream.append(sheet.cells);
        putSheetTail(stream, i == 0);
    }
    // Excel expects a Workbook stream of at least 4096 bytes.
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));

    QString error;
    const QByteArray file = CompoundFile::wrapWorkbook(stream, &error);
    if (file.isEmpty())
        return error;
    QSaveFile out(path);
    errno = 0;
    if (out.open(QIODevice::WriteOnly) && out.write(file) == file.size() && out.commit())
        return {};
    // Where a write ran out of room the file's own text is "Unknown error"; the system's says why.
    const QString reason = errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : out.errorString();
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason;
}

}  // namespace Xls
