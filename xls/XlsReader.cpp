#include "xls/XlsReader.h"

#include "xls/BiffRecords.h"
#include "xls/CellText.h"
#include "xls/CompoundFile.h"
#include "xls/ContinuedData.h"
#include "xls/SheetCells.h"
#include "xls/XlsWriter.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

namespace Xls {
namespace {

using namespace Biff;

const QString Damaged = QStringLiteral("工作簿文件不完整或已损坏");
const QString OldWorkbook = QStringLiteral("不支持Excel 5.0/95工作簿，请另存为Excel 97-2003工作簿(*.xls)");

struct Record {
    quint16 id = 0;
    QByteArray data;
};

// Walks the records of a workbook stream, a window of it in memory at a time,
// each window read whole at a multiple of its size (as WorkbookStream asks).
class RecordStream {
public:
    explicit RecordStream(CompoundFile::WorkbookStream& stream) : stream_(stream), size_(stream.size()) { }

    void seek(qint64 position) { pos_ = position; }
    bool atEnd() const { return pos_ + 4 > size_; }
    // False when the stream ends inside a record or cannot be read.
    bool next(Record* r)
    {
        char header[4];
        if (!copy(pos_, 4, header))
            return false;
        r->id = get16(header);
        r->data.resize(get16(header + 2));
        if (!copy(pos_ + 4, r->data.size(), r->data.data()))
            return false;
        pos_ += 4 + r->data.size();
        return true;
    }
    quint16 peekId()
    {
        char id[2];
        return copy(pos_, 2, id) ? get16(id) : 0;
    }
    qint64 position() const { return pos_; }

private:
    static constexpr qint64 WindowBytes = 1 << 16;

    // Copies the count bytes at the position, window by window; false past
    // the end or when the stream cannot be read.
    bool copy(qint64 position, qint64 count, char* out)
    {
        if (position < 0 || position + count > size_)
            return false;
        while (count > 0) {
            const qint64 windowAt = position / WindowBytes * WindowBytes;
            if (windowAt != windowAt_ || window_.isEmpty()) {
                window_.resize(qsizetype(std::min(WindowBytes, size_ - windowAt)));
                windowAt_ = windowAt;
                if (!stream_.read(windowAt, window_.size(), window_.data())) {
                    window_.clear();
                    return false;
                }
            }
            const qint64 take = std::min(count, windowAt_ + window_.size() - position);
            std::memcpy(out, window_.constData() + (position - windowAt_), size_t(take));
            position += take;
            out += take;
            count -= take;
        }
        return true;
    }

    CompoundFile::WorkbookStream& stream_;
    const qint64 size_;
    QByteArray window_;
    qint64 windowAt_ = 0;
    qint64 pos_ = 0;
};

struct SheetEntry {
    QString name;
    qint64 position = -1;
};

struct Globals {
    QList<SheetEntry> sheets;  // the worksheets, in the workbook's order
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

[[noreturn]] void damaged()
{
    throw XlsError(Damaged);
}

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

// The shared string table; more strings than the cells a sheet may hold, or
// more characters than the limit, make the workbook too large.
void readSharedStrings(ContinuedData& sst, const ReadLimits& limits, QStringList* strings)
{
    sst.skip(4);
    const quint32 unique = sst.read32();
    qint64 characters = 0;
    for (quint32 i = 0; i < unique && sst.ok() && !sst.atEnd(); ++i) {
        if (strings->size() >= limits.sharedStrings)
            throw XlsError(QStringLiteral("工作簿太大：共用文本超过%1条").arg(limits.sharedStrings));
        strings->append(sst.readString());
        characters += strings->last().size();
        if (characters > limits.sharedStringCharacters)
            throw XlsError(QStringLiteral("工作簿太大：共用文本超过%1个字符").arg(limits.sharedStringCharacters));
    }
    if (!sst.ok())
        damaged();
}

// The shared string table of the SST record's data and the CONTINUE records
// after it, read from the stream as the strings reach them.
void readSharedStrings(RecordStream& in, const QByteArray& sstData, const ReadLimits& limits, QStringList* strings)
{
    ContinuedData sst([&in](QByteArray* chunk) {
        Record r;
        if (in.peekId() != Continue || !in.next(&r))
            return false;
        *chunk = r.data;
        return true;
    });
    sst.append(sstData);
    readSharedStrings(sst, limits, strings);
}

void readGlobals(RecordStream& in, const ReadLimits& limits, Globals* g)
{
    Record r;
    nextRecord(in, &r);
    checkBof(r, BofGlobals);
    bool sstRead = false;
    while (true) {
        nextRecord(in, &r);
        // What the table left of its CONTINUE records, and those of other records.
        if (r.id == Continue)
            continue;
        const QByteArray& d = r.data;
        switch (r.id) {
        case BoundSheet:
            if (d.size() >= 8 && quint8(d[5]) == 0) {
                const qint64 position = get32(d.constData());
                // Two entries of one sheet would read it twice, as often as a file repeats them.
                for (const SheetEntry& entry : std::as_const(g->sheets)) {
                    if (entry.position == position)
                        throw XlsError(QStringLiteral("工作簿文件不完整或已损坏：两个工作表指向同一处"));
                }
                g->sheets.append({shortString(d, 6), position});
            }
            break;
        case Sst:
            if (!std::exchange(sstRead, true))
                readSharedStrings(in, d, limits, &g->strings);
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
        case DateMode: g->dateMode1904 = d.size() >= 2 && get16(d.constData()) == 1; break;
        case Eof:
            if (g->sheets.isEmpty())
                throw XlsError(QStringLiteral("工作簿中没有工作表"));
            return;
        default: break;
        }
    }
}

// Hands a worksheet's cells on, numbers made text by their cell format.
class BiffCells {
public:
    BiffCells(const Globals& g, CellSink& cells) : g_(g), cells_(cells) { }
    // Throws XlsError: a cell beyond the format's columns is damage.
    void put(int row, int col, const QString& text)
    {
        if (col >= MaxColumnsPerSheet)
            damaged();
        cells_.put(row, col, text);
    }
    void number(int row, int col, int xf, double v)
    {
        put(row, col, g_.dates.isDate(xf) ? CellText::dateText(v, g_.dateMode1904) : CellText::plainDecimal(v));
    }

private:
    const Globals& g_;
    CellSink& cells_;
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

QString booleanText(bool v)
{
    return v ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

void readSheet(RecordStream& in, const Globals& g, CellSink& sink)
{
    Record r;
    nextRecord(in, &r);
    checkBof(r, BofWorksheet);
    BiffCells cells(g, sink);
    int nested = 0;  // embedded chart substreams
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
        default: break;
        }
    }
}

class XlsSource : public WorkbookSource {
public:
    XlsSource(const QByteArray& bytes, const ReadLimits& limits)
        : bytes_(bytes), globals_ {{}, {}, CellText::DateFormats(limits.formats)}
    {
        QString error;
        stream_ = CompoundFile::WorkbookStream::open(bytes_, &error);
        if (!stream_)
            throw XlsError(error);
        if (stream_->size() > limits.packageBytes)
            throw XlsError(QStringLiteral("工作簿太大：工作簿数据流超过 %1 字节").arg(limits.packageBytes));
        RecordStream in(*stream_);
        readGlobals(in, limits, &globals_);
        walked_.resize(globals_.sheets.size());
    }

    QStringList sheetNames() const override
    {
        QStringList names;
        for (const SheetEntry& entry : globals_.sheets)
            names.append(entry.name);
        return names;
    }

    // DIMENSIONS, among the first records of a sheet: its first row and the one after its last.
    int declaredRows(int sheet) override
    {
        const SheetEntry& entry = globals_.sheets.at(sheet);
        RecordStream in(*stream_);
        in.seek(std::max<qint64>(entry.position, 0));
        Record r;
        for (int i = 0; i < 64 && in.next(&r); ++i) {
            if (r.id == Dimensions && r.data.size() >= 8) {
                const qint64 rows = qint64(get32(r.data.constData() + 4)) - get32(r.data.constData());
                return int(std::clamp<qint64>(rows, 0, MaxRowsPerSheet));
            }
        }
        return 0;
    }

    // The worksheets of a sound file lie apart in the stream: together they
    // span it at most once, however their entries point into it.
    void readSheet(int sheet, CellSink& cells) override
    {
        const SheetEntry& entry = globals_.sheets.at(sheet);
        if (entry.position < 0 || entry.position >= stream_->size())
            damaged();
        RecordStream in(*stream_);
        in.seek(entry.position);
        Xls::readSheet(in, globals_, cells);
        walked_[sheet] = in.position() - entry.position;
        if (std::accumulate(walked_.cbegin(), walked_.cend(), qint64(0)) > stream_->size())
            throw XlsError(QStringLiteral("工作簿文件不完整或已损坏：工作表互相重叠"));
    }

private:
    const QByteArray bytes_;  // shared with the caller's, read where they are
    std::unique_ptr<CompoundFile::WorkbookStream> stream_;
    Globals globals_;
    QList<qint64> walked_;  // bytes of the stream each worksheet spans
};

}  // namespace

std::unique_ptr<WorkbookSource> openXls(const QByteArray& bytes, const ReadLimits& limits)
{
    return std::make_unique<XlsSource>(bytes, limits);
}

QList<Sheet> readXlsSheets(const QByteArray& bytes, const ReadLimits& limits)
{
    return readSheets(*openXls(bytes, limits), limits);
}

}  // namespace Xls
