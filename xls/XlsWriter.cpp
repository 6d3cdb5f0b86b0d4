#include "xls/XlsWriter.h"

#include "xls/BiffRecords.h"
#include "xls/CompoundFile.h"
#include "xls/SharedStringTable.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <functional>
#include <utility>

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
    for (quint16 v : {quint16(0x0168), quint16(0x001E), quint16(0x3A98), quint16(0x2328), quint16(0x0038), quint16(0),
             quint16(0), quint16(1), quint16(0x0258)})
        put16(window, v);
    putRecord(out, Window1, window);

    // Font 4 does not exist in BIFF, so five records make fonts 0-3 and 5.
    for (int i = 0; i < 5; ++i) {
        QByteArray font;
        put16(font, 200);  // 10 pt
        put16(font, 0);  // no attributes
        put16(font, 0x7FFF);  // automatic colour
        put16(font, 400);  // normal weight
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
    put16(window, 0);  // top row
    put16(window, 0);  // left column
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
bool fitsRk(qint64 v)
{
    return v >= -(qint64(1) << 29) && v < (qint64(1) << 29);
}

QString invalidSheetNameCharacters()
{
    return QStringLiteral("[]:*?/\\");
}

}  // namespace

// The temporary files a writer lays its finished sheets and its string table into.
struct WorkbookWriter::Spill {
    QTemporaryFile sheets;
    QTemporaryFile strings;
    QList<qint64> sheetSizes;  // bytes of each finished sheet's records
    qint64 sheetBytes = 0;
    bool sheetOpen = false;

    explicit Spill(const QString& folder)
        : sheets(QDir(folder).filePath(QStringLiteral("fphx-xls-XXXXXX.tmp"))),
          strings(QDir(folder).filePath(QStringLiteral("fphx-xls-XXXXXX.tmp")))
    {
    }
};

namespace {

// Room kept for the workbook globals and the compound file's own tables when
// a workbook is weighed against the largest file the reader takes.
qint64 fileRoom(qint64 packageBytes)
{
    return packageBytes - packageBytes / 64 - (64 << 10);
}

QString systemReason(const QFileDevice& file)
{
    // Where a write ran out of room the file's own text is "Unknown error"; the system's says why.
    return errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString();
}

QString fileError(const QString& path, const QString& reason)
{
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason;
}

bool append(QFile& file, const QByteArray& bytes)
{
    errno = 0;
    return bytes.isEmpty() || file.write(bytes) == bytes.size();
}

// Copies a temporary file into the workbook stream, a megabyte at a time;
// patch may change the first piece.
bool copyInto(QFile& file, CompoundFile::WorkbookOutput& out, const std::function<void(QByteArray&)>& patch = {})
{
    if (!file.flush() || !file.seek(0))
        return false;
    for (bool first = true; !file.atEnd(); first = false) {
        QByteArray piece = file.read(1 << 20);
        if (piece.isEmpty())
            return false;
        if (first && patch)
            patch(piece);
        if (!out.write(piece))
            return false;
    }
    return true;
}

}  // namespace

WorkbookWriter::WorkbookWriter(const QString& target, const ReadLimits& readable)
    : target_(target), readable_(readable),
      spill_(std::make_unique<Spill>(target.isEmpty() ? QDir::tempPath() : QFileInfo(target).absolutePath()))
{
    for (QTemporaryFile* file : {&spill_->sheets, &spill_->strings}) {
        errno = 0;
        if (error_.isEmpty() && !file->open())
            spillFailed(*file);
    }
}

bool WorkbookWriter::spillFailed(const QFileDevice& file)
{
    const QString name = !target_.isEmpty() ? target_ : file.fileName().isEmpty() ? QDir::tempPath() : file.fileName();
    return fail(fileError(name, systemReason(file)));
}

WorkbookWriter::~WorkbookWriter() = default;

bool WorkbookWriter::fail(const QString& error)
{
    if (error_.isEmpty())
        error_ = error;
    return false;
}

QString WorkbookWriter::uniqueSheetName(const QString& requested) const
{
    QString base;
    for (QChar c : requested)
        base += invalidSheetNameCharacters().contains(c) ? QChar('_') : c;
    base = base.trimmed().left(31);
    if (base.isEmpty())
        base = QStringLiteral("Sheet%1").arg(sheetNames_.size() + 1);
    auto taken = [this](const QString& name) {
        return std::any_of(sheetNames_.cbegin(), sheetNames_.cend(),
            [&name](const QString& s) { return s.compare(name, Qt::CaseInsensitive) == 0; });
    };
    QString name = base;
    for (int n = 2; taken(name); ++n) {
        const QString suffix = QStringLiteral("(%1)").arg(n);
        name = base.left(31 - suffix.size()) + suffix;
    }
    return name;
}

void WorkbookWriter::endSheet()
{
    if (!std::exchange(spill_->sheetOpen, false))
        return;
    QByteArray head, tail;
    putSheetHead(head, current_.rows, current_.columns, current_.columnFormats);
    putSheetTail(tail, spill_->sheetSizes.isEmpty());
    const qint64 size = head.size() + current_.cells.size() + tail.size();
    if (error_.isEmpty() &&
        !(append(spill_->sheets, head) && append(spill_->sheets, current_.cells) && append(spill_->sheets, tail)))
        spillFailed(spill_->sheets);
    spill_->sheetSizes.append(size);
    spill_->sheetBytes += size;
    cellsCharged_ += qint64(current_.rows) * current_.columns;
    current_ = Sheet();
    indexOf_.clear();
}

void WorkbookWriter::beginSheet(const QString& name)
{
    endSheet();
    current_.name = uniqueSheetName(name);
    sheetNames_.append(current_.name);
    spill_->sheetOpen = true;
}

void WorkbookWriter::setColumnFormats(const QList<ColumnFormat>& columns)
{
    if (!spill_->sheetOpen)
        beginSheet(QStringLiteral("Sheet1"));
    current_.columnFormats = columns;
}

quint32 WorkbookWriter::sharedString(const QString& text)
{
    ++stringReferences_;
    auto it = indexOf_.constFind(text);
    if (it != indexOf_.constEnd())
        return *it;
    const quint32 index = quint32(strings_.count());
    strings_.append(text);
    indexOf_.insert(text, index);
    return index;
}

bool WorkbookWriter::checkReadable()
{
    const auto tooLarge = [this](const QString& limit) {
        return fail(QStringLiteral("工作簿超过一次导入可读取的上限（%1），请分成几个工作簿导出").arg(limit));
    };
    if (cellsCharged_ + qint64(current_.rows) * current_.columns > readable_.cells)
        return tooLarge(QStringLiteral("%1个单元格").arg(readable_.cells));
    if (strings_.count() > readable_.sharedStrings)
        return tooLarge(QStringLiteral("共用文本%1条").arg(readable_.sharedStrings));
    if (strings_.characters() > readable_.sharedStringCharacters)
        return tooLarge(QStringLiteral("共用文本%1个字符").arg(readable_.sharedStringCharacters));
    if (spill_->sheetBytes + strings_.size() + current_.cells.size() > fileRoom(readable_.packageBytes))
        return tooLarge(QStringLiteral("文件%1字节").arg(readable_.packageBytes));
    if (!append(spill_->strings, strings_.takeFinished()))
        return spillFailed(spill_->strings);
    return true;
}

bool WorkbookWriter::appendRow(const QList<Cell>& cells)
{
    if (!error_.isEmpty())
        return false;
    if (!spill_->sheetOpen)
        beginSheet(QStringLiteral("Sheet1"));
    const int row = current_.rows++;
    current_.columns = std::max(current_.columns, int(cells.size()));
    if (row >= MaxRowsPerSheet)
        return fail(QStringLiteral("工作表“%1”超过Excel 97-2003工作簿每个工作表 %2 行的上限")
                        .arg(current_.name)
                        .arg(MaxRowsPerSheet));
    if (cells.size() > MaxColumnsPerSheet)
        return fail(QStringLiteral("工作表“%1”有 %2 列，超过Excel 97-2003工作簿每个工作表 %3 列的上限")
                        .arg(current_.name)
                        .arg(cells.size())
                        .arg(MaxColumnsPerSheet));
    QByteArray& out = current_.cells;
    for (int col = 0; col < cells.size(); ++col) {
        const Cell& cell = cells[col];
        const quint16 xf = xfOf(current_.columnFormats, col);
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
    return checkReadable();
}

QString WorkbookWriter::save(const QString& path)
{
    if (!spill_->sheetOpen && sheetNames_.isEmpty())
        beginSheet(QStringLiteral("Sheet1"));
    endSheet();
    if (error_.isEmpty() && !append(spill_->strings, strings_.finish()))
        spillFailed(spill_->strings);
    return error_.isEmpty() ? writeFile(path) : error_;
}

QString WorkbookWriter::writeFile(const QString& path)
{
    QByteArray globals;
    putGlobalsHead(globals);
    // Each BOUNDSHEET holds its sheet's position, known once the globals are laid out.
    QList<int> boundSheetAt;
    for (const QString& name : std::as_const(sheetNames_)) {
        boundSheetAt.append(globals.size());
        putRecord(globals, BoundSheet, boundSheet(0, name));
    }
    const QByteArray extSst = strings_.extSst(quint32(globals.size()));
    qint64 at = globals.size() + spill_->strings.size() + extSst.size() + 4;
    for (int i = 0; i < sheetNames_.size(); ++i) {
        qToLittleEndian(quint32(at), globals.data() + boundSheetAt[i] + 4);
        at += spill_->sheetSizes[i];
    }

    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return fileError(path, systemReason(file));
    QString error;
    const std::unique_ptr<CompoundFile::WorkbookOutput> out =
        CompoundFile::WorkbookOutput::open(int(file.handle()), &error);
    if (!out)
        return fileError(path, error);
    QByteArray eof;
    putRecord(eof, Eof, {});
    errno = 0;
    const auto patchCounts = [this](QByteArray& first) { strings_.patchCounts(first, stringReferences_); };
    bool written = out->write(globals) && copyInto(spill_->strings, *out, patchCounts) && out->write(extSst) &&
        out->write(eof) && copyInto(spill_->sheets, *out);
    // Excel expects a Workbook stream of at least 4096 bytes.
    if (written && at < 4096)
        written = out->write(QByteArray(4096 - at, '\0'));
    const QString closing = out->close();
    if (!written || !closing.isEmpty())
        return fileError(path, closing.isEmpty() ? systemReason(file) : closing);
    if (file.size() > readable_.packageBytes) {
        file.cancelWriting();
        return QStringLiteral("工作簿超过一次导入可读取的上限（文件%1字节），请分成几个工作簿导出")
            .arg(readable_.packageBytes);
    }
    errno = 0;
    if (!file.commit())
        return fileError(path, systemReason(file));
    return {};
}

}  // namespace Xls
