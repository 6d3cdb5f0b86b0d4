#include "xls/XlsReader.h"

#include "xls/BiffRecords.h"
#include "xls/CellText.h"
#include "xls/CompoundFile.h"
#include "xls/ContinuedData.h"

#include <QFile>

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

QString checkBof(const Record& r, quint16 expectedType)
{
    if (r.id != Bof && r.id != 0x0409 && r.id != 0x0209 && r.id != 0x0009)
        return Damaged;
    if (r.id != Bof || r.data.size() < 4)
        return OldWorkbook;  // BIFF2 to BIFF4
    const quint16 version = get16(r.data.constData());
    if (version != Biff8Version)
        return OldWorkbook;
    if (get16(r.data.constData() + 2) != expectedType)
        return Damaged;
    return {};
}

QString readGlobals(RecordStream& in, Globals* g)
{
    Record r;
    if (!in.next(&r))
        return Damaged;
    if (QString e = checkBof(r, BofGlobals); !e.isEmpty())
        return e;
    ContinuedData sst;
    quint16 continuing = 0;  // the record that a CONTINUE carries on
    while (true) {
        if (!in.next(&r))
            return Damaged;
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
        case Eof: {
            if (!sst.isEmpty()) {
                sst.skip(4);
                const quint32 unique = sst.read32();
                for (quint32 i = 0; i < unique && sst.ok() && !sst.atEnd(); ++i)
                    g->strings.append(sst.readString());
                if (!sst.ok())
                    return Damaged;
            }
            if (g->sheetPosition < 0)
                return QStringLiteral("工作簿中没有工作表");
            return {};
        }
        default:
            break;
        }
    }
}

// The cells of one worksheet, as text, by row and column.
class SheetCells {
public:
    SheetCells(const Globals& g) : g_(g) {}

    void number(int row, int col, int xf, double v)
    {
        put(row, col, g_.dates.isDate(xf) ? CellText::dateText(v, g_.dateMode1904) : CellText::plainDecimal(v));
    }
    void put(int row, int col, const QString& text)
    {
        if (size_t(row) >= rows_.size())
            rows_.resize(size_t(row) + 1);
        QStringList& cells = rows_[size_t(row)];
        if (cells.size() <= col)
            cells.resize(col + 1);
        cells[col] = text;
        minRow_ = std::min(minRow_, row);
        maxRow_ = std::max(maxRow_, row);
        minCol_ = std::min(minCol_, col);
        maxCol_ = std::max(maxCol_, col);
    }
    void toSheet(FirstSheet* sheet)
    {
        if (maxRow_ < 0)
            return;
        const int width = maxCol_ - minCol_ + 1;
        auto rowAt = [&](int row) {
            QStringList& cells = rows_[size_t(row)];
            if (minCol_ > 0)
                cells.remove(0, std::min<qsizetype>(minCol_, cells.size()));
            cells.resize(width);
            return std::move(cells);
        };
        sheet->headingRow = minRow_;
        sheet->headings = rowAt(minRow_);
        sheet->rows.reserve(maxRow_ - minRow_);
        for (int r = minRow_ + 1; r <= maxRow_; ++r)
            sheet->rows.append(rowAt(r));
    }

private:
    const Globals& g_;
    std::vector<QStringList> rows_;  // by workbook row; a row as long as its last cell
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

QString readSheet(RecordStream& in, const Globals& g, FirstSheet* sheet)
{
    Record r;
    if (!in.next(&r))
        return Damaged;
    if (QString e = checkBof(r, BofWorksheet); !e.isEmpty())
        return e;
    SheetCells cells(g);
    int nested = 0;                  // embedded chart substreams
    int stringRow = -1, stringCol = -1;  // a formula whose text result follows in a STRING record
    while (true) {
        if (!in.next(&r))
            return Damaged;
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
            return {};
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
                    return Damaged;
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

QString readFirstSheet(const QString& path, FirstSheet* sheet)
{
    *sheet = FirstSheet();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return file.errorString();

    QString error;
    const QByteArray stream = CompoundFile::unwrapWorkbook(bytes, &error);
    if (!error.isEmpty())
        return error;

    RecordStream in(stream);
    Globals globals;
    if (QString e = readGlobals(in, &globals); !e.isEmpty())
        return e;
    if (globals.sheetPosition >= stream.size())
        return Damaged;
    in.seek(globals.sheetPosition);
    sheet->name = globals.sheetName;
    if (QString e = readSheet(in, globals, sheet); !e.isEmpty()) {
        *sheet = FirstSheet();
        return e;
    }
    return {};
}

}  // namespace Xls
