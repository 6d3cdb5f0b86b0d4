#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace Xls {

// The data of one record and the CONTINUE records after it, read as one run of
// bytes. Characters of a string split at a record boundary go on after an option
// byte that says whether they are one or two bytes each.
class ContinuedData {
public:
    // Where the reads go on once the chunks appended are read: the next
    // CONTINUE record's data, false when there is none. The chunks read past
    // are let go, so a run of records of any length costs one record's bytes.
    using NextChunk = std::function<bool(QByteArray* chunk)>;

    ContinuedData() = default;
    explicit ContinuedData(NextChunk next) : next_(std::move(next)) { }

    void append(const QByteArray& recordData) { chunks_.append(recordData); }
    bool isEmpty() const { return chunks_.isEmpty(); }

    // False once a read ran past the end; every read after that yields zeros.
    bool ok() const { return ok_; }
    bool atEnd();

    quint8 read8();
    quint16 read16();
    quint32 read32();
    void skip(quint32 count);
    // A BIFF8 unicode string whose 16-bit length comes first (XLUnicodeString,
    // the form of SST entries, LABEL and STRING).
    QString readString();

private:
    bool nextChunk();
    QString readCharacters(int count, bool compressed);

    NextChunk next_;
    QList<QByteArray> chunks_;
    int chunk_ = 0;
    int offset_ = 0;
    bool ok_ = true;
};

}  // namespace Xls
