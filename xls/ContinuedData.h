#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

namespace Xls {

// The data of one record and the CONTINUE records after it, read as one run of
// bytes. Characters of a string split at a record boundary go on after an option
// byte that says whether they are one or two bytes each.
class ContinuedData {
public:
    void append(const QByteArray& recordData) { chunks_.append(recordData); }
    bool isEmpty() const { return chunks_.isEmpty(); }

    // False once a read ran past the end; every read after that yields zeros.
    bool ok() const { return ok_; }
    bool atEnd() const;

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

    QList<QByteArray> chunks_;
    int chunk_ = 0;
    int offset_ = 0;
    bool ok_ = true;
};

}  // namespace Xls
