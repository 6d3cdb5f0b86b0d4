#include "xls/SharedStringTable.h"

#include "xls/BiffRecords.h"

#include <algorithm>

namespace Xls {
namespace {

using namespace Biff;

bool fitsInBytes(const QString& s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x100; });
}

// Lays record data into SST then CONTINUE records as it grows past one record.
class RecordSplitter {
public:
    explicit RecordSplitter(QByteArray& stream) : stream_(stream) {}

    int room() const { return MaxRecordData - int(data_.size()); }
    void append(const char* bytes, int size) { data_.append(bytes, size); }
    QByteArray& data() { return data_; }
    // Where the next byte lands: its stream position and its offset in its record.
    quint32 streamPosition() const { return quint32(stream_.size() + 4 + data_.size()); }
    quint16 recordOffset() const { return quint16(4 + data_.size()); }

    void next()
    {
        flush();
        id_ = Continue;
    }
    void flush()
    {
        putRecord(stream_, id_, data_);
        data_.clear();
    }

private:
    QByteArray& stream_;
    QByteArray data_;
    quint16 id_ = Sst;
};

}  // namespace

void writeSharedStrings(QByteArray& stream, const QStringList& strings, quint32 references)
{
    const int perBucket = std::max<int>(8, (int(strings.size()) + 127) / 128);
    QByteArray extSst;
    put16(extSst, quint16(perBucket));

    RecordSplitter out(stream);
    put32(out.data(), references);
    put32(out.data(), quint32(strings.size()));

    for (int i = 0; i < strings.size(); ++i) {
        const QString& text = strings[i];
        const bool compressed = fitsInBytes(text);
        const int charSize = compressed ? 1 : 2;
        // A string's header and its first character stay in one record.
        if (out.room() < 3 + charSize)
            out.next();
        if (i % perBucket == 0) {
            put32(extSst, out.streamPosition());
            put16(extSst, out.recordOffset());
            put16(extSst, 0);
        }
        put16(out.data(), quint16(text.size()));
        out.data().append(char(compressed ? 0 : 1));

        int done = 0;
        while (done < text.size()) {
            int fit = out.room() / charSize;
            if (fit == 0) {
                // The rest of the string goes on in a CONTINUE record that begins with its own option byte.
                out.next();
                out.data().append(char(compressed ? 0 : 1));
                fit = out.room() / charSize;
            }
            const int take = std::min(fit, int(text.size()) - done);
            QByteArray& d = out.data();
            for (int k = done; k < done + take; ++k) {
                const char16_t u = text[k].unicode();
                if (compressed)
                    d.append(char(u));
                else
                    put16(d, u);
            }
            done += take;
        }
    }
    out.flush();
    putRecord(stream, ExtSst, extSst);
}

}  // namespace Xls
