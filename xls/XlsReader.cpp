#include "xls/XlsReader.h"

#include "xls/BiffRecords.h"
#include "xls/CellText.h"
#include "xls/CompoundFile.h"
#include "xls/ContinuedData.h"

#include <QFile>

#include <algorithm>
#include <limits>
#include <vector>

namespace Xls {
namespace {

using namespace Biff;

const QString Damaged = QStringLiteral("工作簿文件不完整或已损坏");
const QString OldWorkbook = QStringLiteral("不支持Excel 5.0/95工作簿，请另存为Excel 97-2003工作簿(*.xls)");

struct Record {
    quint16 id = 0;
    QByteArray data;
};

// Walks the records of a workbook stream.
class RecordStream {
public:
    explicit RecordStream(const QByteArray& stream) : s_(stream) {}

    void seek(qsizetype position) { pos_ = position; }
    bool atEnd() const { return pos_ + 4 > s_.size(); }
    // False when the stream ends inside a record.
    bool next(Record* r)
    {
        if (pos_ + 4 > s_.size())
            return false;
        r->id = get16(s_.constData() + pos_);
        const quint16 size = get16(s_.constData() + pos_ + 2);
        if (pos_ + 4 + size > s_.size())
            return false;
        r->data = s_.mid(pos_ + 4, size);
        pos_ += 4 + size;
        return true;
    }
    quint16 peekId() const { return atEnd() ? 0 : get16(s_.constData() + pos_); }

private:
    const QByteArray& s_;
    qsizetype pos_ = 0;
};

struct Globals {
    QString sheetName;
    qint64 sheetPosition = -1;
    QStringList strings;
    CellText::DateFormats dates;
    bool dateMode1904 = false;
};

QString shortString(const QByteArray& d, int at)
{
    if (at + 2 > d.size())
        return {};
    const int count = quint8(d[at]);
    const bool wide = d[at + 1] & 0x01;
    QString text;
    for (int i = 0; i < count; ++i) {
        const int p = at + 2 + i * (wide ? 2 : 1);
        if (p + (wide ? 2 : 1) > d.size())
            break;
        text += wide ? QChar(get16(d.constData() + p)) : QChar(uchar(d[p]));
    }
    return text;
}

[[noreturn]] void damaged() { throw XlsError(Damaged); }

void checkBof(const Record& r, quint16 expectedType)
{
    if (r.id != Bof && r.id != 0x0409 && r.id != 0x0209 && r.id != 0x0009)
        damaged();
    if (r.id != Bof || r.data.size() < 4)
        throw XlsError(OldWorkbook);  // BIFF2 to BIFF4
    const quint16 version = get16(r.data.constData());
    if (version != Biff8Version)
        throw XlsError(OldWorkbook);
    if (get16(r.data.constData() + 2) != expectedType)
        damaged();
}

void nextRecord(RecordStream& in, Record* r)
{
    if (!in.next(r))
        damaged();
}

// The shared string table; more strings than the cells a sheet may hold make
// the workbook too large.
void readSharedStrings(ContinuedData& sst, qint64 limit, QStringList* strings)
{
    sst.skip(4);
    const quint32 unique = sst.read32();
    for (quint32 i = 0; i < unique && sst.ok() && !sst.atEnd(); ++i) {
        if (strings->size() >= limit)
            throw XlsError(QStringLiteral("工作簿太大：共用文本超过%1条").arg(limit));
        strings->append(sst.readString());
    }
    if (!sst.ok())
        damaged();
}

void readGlobals(RecordStream& in, const ReadLimits& limits, Globals* g)
{
    Record r;
    nextRecord(in, &r);
    checkBof(r, BofGlobals);
    ContinuedData sst;
    quint16 continuing = 0;  // the record that a CONTINUE carries on
    while (true) {
        nextRecord(in, &r);
        if (r.id == Continue) {
            if (continuing == Sst)
                sst.append(r.data);
            continue;
        }
        continuing = r.id;
        const QByteArray& d = r.data;
        switch (r.id) {
        case BoundSheet:
            if (d.size() >= 8 && g->sheetPosition < 0 && quint8(d[5]) == 0) {
                g->sheetPosition = get32(d.constData());
                g->sheetName = shortString(d, 6);
            }
            break;
        case Sst:
            sst.append(d);
            break;
        case Format:
            if (d.size() >= 5) {
                ContinuedData code;
                code.append(d.mid(2));
                g->dates.addFormat(get16(d.constData()), code.readString());
            }
            break;
        case Xf:
            if (d.size() >= 4)
                g->dates.addXf(get16(d.constData() + 2));
            break;
        case DateMode:
            g->dateMode1904 = d.size() >= 2 && get16(d.constData()) == 1;
            break;
        case Eof:
            if (!sst.isEmpty())
                readSharedStrings(sst, limits.cells, &g->strings);
            if (g->sheetPosition < 0)
                throw XlsError(QStringLiteral("工作簿中没有工作表"));
            return;
        default:
            break;
        }
    }
}

// The cells of one worksheet that hold a value, as text, kept by row; a row
// holds only its own cells, so a far cell costs one entry.
class SheetCells {
public:
    SheetCells(const Globals& g, const ReadLimits& limits) : g_(g), limits_(limits) {}

    void number(int row, int col, int xf, double v)
    {
        put(row, col, g_.dates.isDate(xf) ? CellText::dateText(v, g_.dateMode1904) : CellText::plainDecimal(v));
    }
    void put(int row, int col, const QString& text)
    {
        if (row < 0 || row >= MaxRowsPerSheet || col < 0 || col >= MaxColumnsPerSheet)
            damaged();
        if (size_t(row) >= rows_.size())
            rows_.resize(size_t(row) + 1);
        Row& cells = rows_[size_t(row)];
        const auto same = std::find_if(cells.begin(), cells.end(), [col](const Cell& c) { return c.col == col; });
        if (same != cells.end()) {
            same->text = text;
            return;
        }
        if (++count_ > limits_.cells)
            throw XlsError(tooLarge());
        cells.push_back({col, text});
        minRow_ = std::min(minRow_, row);
        maxRow_ = std::max(maxRow_, row);
        minCol_ = std::min(minCol_, col);
        maxCol_ = std::max(maxCol_, col);
    }
    void toSheet(FirstSheet* sheet) const
    {
        if (maxRow_ < 0)
            return;
        const int width = maxCol_ - minCol_ + 1;
        const int rowCount = maxRow_ - minRow_ + 1;
        if (rowCount > limits_.rows)
            throw XlsError(QStringLiteral("工作表有%1行，超过可读取的%2行").arg(rowCount).arg(limits_.rows));
        const qint64 rowsWithValues = std::count_if(rows_.begin() + minRow_, rows_.begin() + maxRow_ + 1,
                                                    [](const Row& cells) { return !cells.empty(); });
        if (rowsWithValues * width > limits_.cells)
            throw XlsError(tooLarge());
        const QStringList emptyRow(width);
        auto rowAt = [&](int row) {
            const Row& cells = rows_[size_t(row)];
            if (cells.empty())
                return emptyRow;
            QStringList texts(width);
            for (const Cell& c : cells)
                texts[c.col - minCol_] = c.text;
            return texts;
        };
        sheet->headingRow = minRow_;
        sheet->headings = rowAt(minRow_);
        sheet->rows.reserve(rowCount - 1);
        for (int r = minRow_ + 1; r <= maxRow_; ++r)
            sheet->rows.append(rowAt(r));
    }

private:
    struct Cell {
        int col;
        QString text;
    };
    using Row = std::vector<Cell>;

    QString tooLarge() const
    {
        return QStringLiteral("工作表太大：最多可读取%1个单元格，请分成几个工作簿导入").arg(limits_.cells);
    }

    const Globals& g_;
    const ReadLimits& limits_;
    std::vector<Row> rows_;  // by workbook row, at most MaxRowsPerSheet
    qint64 count_ = 0;
    int minRow_ = std::numeric_limits<int>::max(), maxRow_ = -1;
    int minCol_ = std::numeric_limits<int>::max(), maxCol_ = -1;
};

QString errorText(quint8 code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    default: return QStringLiteral("#N/A");
    }
}

QString booleanText(bool v) { return v ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }

void readSheet(RecordStream& in, const Globals& g, const ReadLimits& limits, FirstSheet* sheet)
{
    Record r;
    nextRecord(in, &r);
    checkBof(r, BofWorksheet);
    SheetCells cells(g, limits);
    int nested = 0;                  // embedded chart substreams
    int stringRow = -1, stringCol = -1;  // a formula whose text result follows in a STRING record
    while (true) {
        nextRecord(in, &r);
        const QByteArray& d = r.data;
        const char* p = d.constData();
        if (r.id == Bof) {
            ++nested;
            continue;
        }
        if (r.id == Eof) {
            if (nested-- > 0)
                continue;
            cells.toSheet(sheet);
            return;
        }
        if (nested > 0)
            continue;
        const bool hasCell = d.size() >= 6;
        const int row = hasCell ? get16(p) : 0, col = hasCell ? get16(p + 2) : 0, xf = hasCell ? get16(p + 4) : 0;
        switch (r.id) {
        case Number:
            if (d.size() >= 14)
                cells.number(row, col, xf, getDouble(p + 6));
            break;
        case Rk:
            if (d.size() >= 10)
                cells.number(row, col, xf, rkValue(get32(p + 6)));
            break;
        case MulRk:
            for (int at = 4, c = col; at + 6 <= d.size() - 2; at += 6, ++c)
                cells.number(row, c, get16(p + at), rkValue(get32(p + at + 2)));
            break;
        case LabelSst:
            if (d.size() >= 10) {
                const quint32 index = get32(p + 6);
                if (index >= quint32(g.strings.size()))
                    damaged();
                cells.put(row, col, g.strings[index]);
            }
            break;
        case Label:
            if (d.size() >= 9) {
                ContinuedData text;
                text.append(d.mid(6));
                cells.put(row, col, text.readString());
            }
            break;
        case BoolErr:
            if (d.size() >= 8)
                cells.put(row, col, d[7] ? errorText(quint8(d[6])) : booleanText(d[6] != 0));
            break;
        case Formula:
            if (d.size() >= 14) {
                stringRow = -1;
                if (get16(p + 12) != 0xFFFF) {
                    cells.number(row, col, xf, getDouble(p + 6));
                } else {
                    switch (quint8(d[6])) {
                    case 0: stringRow = row, stringCol = col; break;
                    case 1: cells.put(row, col, booleanText(d[8] != 0)); break;
                    case 2: cells.put(row, col, errorText(quint8(d[8]))); break;
                    default: cells.put(row, col, QString()); break;
                    }
                }
            }
            break;
        case String:
            if (stringRow >= 0) {
                ContinuedData text;
                text.append(d);
                while (in.peekId() == Continue && in.next(&r))
                    text.append(r.data);
                cells.put(stringRow, stringCol, text.readString());
                stringRow = -1;
            }
            break;
        default:
            break;
        }
    }
}

}  // namespace

FirstSheet readFirstSheet(const QString& path, const ReadLimits& limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw XlsError(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw XlsError(file.errorString());
    return readFirstSheetFromBytes(bytes, limits);
}

FirstSheet readFirstSheetFromBytes(const QByteArray& bytes, const ReadLimits& limits)
{
    QString error;
    const QByteArray stream = CompoundFile::unwrapWorkbook(bytes, &error);
    if (!error.isEmpty())
        throw XlsError(error);

    RecordStream in(stream);
    Globals globals;
    readGlobals(in, limits, &globals);
    if (globals.sheetPosition >= stream.size())
        damaged();
    in.seek(globals.sheetPosition);
    FirstSheet sheet;
    sheet.name = globals.sheetName;
    readSheet(in, globals, limits, &sheet);
    return sheet;
}

}  // namespace Xls
