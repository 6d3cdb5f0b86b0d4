#include "xls/SharedStringTable.h"

#include "xls/BiffRecords.h"

#include <algorithm>
#include <utility>

namespace Xls {
namespace {

using namespace Biff;

bool fitsInBytes(const QString& s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x100; });
}

// Strings between two EXTSST entries are a multiple of this.
constexpr int MarkEvery = 8;

}  // namespace

SharedStringRecords::SharedStringRecords() : recordId_(Sst)
{
    put32(data_, 0);  // references, patched in
    put32(data_, 0);  // strings, patched in
}

int SharedStringRecords::room() const
{
    return MaxRecordData - int(data_.size());
}

void SharedStringRecords::nextRecord()
{
    putRecord(finished_, recordId_, data_);
    data_.clear();
    recordId_ = Continue;
}

void SharedStringRecords::append(const QString& text)
{
    const bool compressed = fitsInBytes(text);
    const int charSize = compressed ? 1 : 2;
    // A string's header and its first character stay in one record.
    if (room() < 3 + charSize)
        nextRecord();
    if (count_ % MarkEvery == 0)
        marks_.append({quint32(size()), quint16(4 + data_.size())});
    ++count_;
    characters_ += text.size();
    put16(data_, quint16(text.size()));
    data_.append(char(compressed ? 0 : 1));

    int done = 0;
    while (done < text.size()) {
        int fit = room() / charSize;
        if (fit == 0) {
            // The rest of the string goes on in a CONTINUE record that begins with its own option byte.
            nextRecord();
            data_.append(char(compressed ? 0 : 1));
            fit = room() / charSize;
        }
        const int take = std::min(fit, int(text.size()) - done);
        for (int k = done; k < done + take; ++k) {
            const char16_t u = text[k].unicode();
            if (compressed)
                data_.append(char(u));
            else
                put16(data_, u);
        }
        done += take;
    }
}

QByteArray SharedStringRecords::takeFinished()
{
    handedOver_ += finished_.size();
    return std::exchange(finished_, {});
}

QByteArray SharedStringRecords::finish()
{
    nextRecord();
    return takeFinished();
}

void SharedStringRecords::patchCounts(QByteArray& firstBytes, quint32 references) const
{
    qToLittleEndian(references, firstBytes.data() + 4);
    qToLittleEndian(quint32(count_), firstBytes.data() + 8);
}

QByteArray SharedStringRecords::extSst(quint32 sstPosition) const
{
    // Excel's own spacing: at most about 128 buckets, at least 8 strings each.
    const int perBucket = (std::max(MarkEvery, (count_ + 127) / 128) + MarkEvery - 1) / MarkEvery * MarkEvery;
    QByteArray data;
    put16(data, quint16(perBucket));
    for (qsizetype i = 0; i < marks_.size(); i += perBucket / MarkEvery) {
        put32(data, sstPosition + marks_[i].position);
        put16(data, marks_[i].recordOffset);
        put16(data, 0);
    }
    QByteArray record;
    putRecord(record, ExtSst, data);
    return record;
}

void writeSharedStrings(QByteArray& stream, const QStringList& strings, quint32 references)
{
    SharedStringRecords table;
    for (const QString& text : strings)
        table.append(text);
    QByteArray records = table.finish();
    table.patchCounts(records, references);
    const quint32 at = quint32(stream.size());
    stream.append(records);
    stream.append(table.extSst(at));
}

}  // namespace Xls
