#include "xls/ContinuedData.h"

#include <QtEndian>

namespace Xls {

bool ContinuedData::atEnd()
{
    for (int c = chunk_; c < chunks_.size(); ++c)
        if ((c == chunk_ ? offset_ : 0) < chunks_[c].size())
            return false;
    // Between strings, the next record may still carry on.
    QByteArray chunk;
    while (next_ && next_(&chunk)) {
        chunks_ = {chunk};
        chunk_ = 0;
        offset_ = 0;
        if (!chunk.isEmpty())
            return false;
    }
    return true;
}

bool ContinuedData::nextChunk()
{
    QByteArray chunk;
    if (chunk_ + 1 < chunks_.size()) {
        ++chunk_;
    } else if (next_ && next_(&chunk)) {
        chunks_ = {chunk};
        chunk_ = 0;
    } else {
        ok_ = false;
        return false;
    }
    offset_ = 0;
    return true;
}

quint8 ContinuedData::read8()
{
    while (ok_ && (chunk_ >= chunks_.size() || offset_ >= chunks_[chunk_].size()))
        if (!nextChunk())
            break;
    if (!ok_ || chunk_ >= chunks_.size())
        return ok_ = false, 0;
    return quint8(chunks_[chunk_][offset_++]);
}

quint16 ContinuedData::read16()
{
    const quint16 lo = read8();
    return quint16(lo | (read8() << 8));
}

quint32 ContinuedData::read32()
{
    const quint32 lo = read16();
    return lo | (quint32(read16()) << 16);
}

void ContinuedData::skip(quint32 count)
{
    while (count > 0 && ok_) {
        if (chunk_ >= chunks_.size() || offset_ >= chunks_[chunk_].size()) {
            if (!nextChunk())
                return;
            continue;
        }
        const quint32 step = std::min<quint32>(count, quint32(chunks_[chunk_].size() - offset_));
        offset_ += int(step);
        count -= step;
    }
}

QString ContinuedData::readCharacters(int count, bool compressed)
{
    QString text;
    text.reserve(count);
    while (count > 0 && ok_) {
        if (chunk_ >= chunks_.size() || offset_ >= chunks_[chunk_].size()) {
            if (!nextChunk())
                break;
            compressed = (read8() & 0x01) == 0;
            continue;
        }
        const QByteArray& data = chunks_[chunk_];
        const int charSize = compressed ? 1 : 2;
        const int available = int(data.size() - offset_) / charSize;
        if (available == 0) {  // an odd byte left over: a damaged record
            offset_ = int(data.size());
            continue;
        }
        const int take = std::min(count, available);
        const char* p = data.constData() + offset_;
        for (int i = 0; i < take; ++i)
            text += compressed ? QChar(uchar(p[i])) : QChar(qFromLittleEndian<quint16>(p + 2 * i));
        offset_ += take * charSize;
        count -= take;
    }
    return text;
}

QString ContinuedData::readString()
{
    const int count = read16();
    const quint8 flags = read8();
    const int runs = (flags & 0x08) ? read16() : 0;
    const quint32 extension = (flags & 0x04) ? read32() : 0;
    const QString text = readCharacters(count, (flags & 0x01) == 0);
    skip(quint32(runs) * 4 + extension);  // formatting runs and phonetic data
    return text;
}

}  // namespace Xls
