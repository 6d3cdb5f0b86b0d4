#pragma once
#include <QByteArray>
#include <QList>
#include <QStringList>

namespace Xls {

// Lays out the SST record, continued over CONTINUE records where it outgrows
// one record, a string at a time, so that a writer can pass the finished
// records on while the table grows. The table's two counts at the start of
// its first record are left zero until patchCounts() fills them in.
class SharedStringRecords {
public:
    SharedStringRecords();

    void append(const QString& text);
    // The records finished so far, handed over once.
    QByteArray takeFinished();
    // Closes the last record and hands over what is left.
    QByteArray finish();

    int count() const { return count_; }
    qint64 characters() const { return characters_; }
    // Bytes laid out so far, handed over or not.
    qint64 size() const { return handedOver_ + finished_.size() + 4 + data_.size(); }
    // Writes references (LABELSST cells) and the count of strings into the table's first bytes.
    void patchCounts(QByteArray& firstBytes, quint32 references) const;
    // The EXTSST record (header included) of the table, which starts at sstPosition in the stream.
    QByteArray extSst(quint32 sstPosition) const;

private:
    int room() const;
    void nextRecord();
    // Every eighth string: where it starts, from the table's start, and its offset in its record.
    struct Mark {
        quint32 position;
        quint16 recordOffset;
    };

    QByteArray finished_;  // whole records not yet handed over
    QByteArray data_;  // the open record's data
    quint16 recordId_;
    qint64 handedOver_ = 0;
    int count_ = 0;
    qint64 characters_ = 0;
    QList<Mark> marks_;
};

// Appends the SST record (continued over CONTINUE records where it outgrows
// one record) and its EXTSST index to a workbook stream. references counts the
// LABELSST cells that use the table.
void writeSharedStrings(QByteArray& stream, const QStringList& strings, quint32 references);

}  // namespace Xls
