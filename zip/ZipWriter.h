#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

struct zip;
typedef struct zip zip_t;

namespace Zip {

// Writes ZIP archives entry by entry, to a file or to memory, including
// entries a packer would refuse to write (names stepping out, links): the
// packages, workbooks and invoice files the tests and fuzz seeds are made of.
// An entry added under a name already there replaces it.
class ZipWriter {
public:
    ZipWriter& file(const QString& name, const QByteArray& content, int unixMode = 0644);
    ZipWriter& folder(const QString& name);
    ZipWriter& link(const QString& name, const QString& target);
    // An entry of size zero bytes, made while it is compressed: nothing of
    // that size is ever held in memory or written uncompressed.
    ZipWriter& zeros(const QString& name, qint64 size);
    // The archive's comment, at most 65,535 bytes: pads an archive to a size.
    ZipWriter& comment(const QByteArray& text);
    // Entries stored as they are rather than deflated.
    ZipWriter& stored();

    // Writes the archive; false when libzip refused.
    bool write(const QString& path) const;
    // The archive's bytes; empty when libzip refused.
    QByteArray bytes() const;

private:
    // Adds the entries to the archive and closes it; false when libzip refused any.
    bool fill(zip_t* archive) const;

    struct Entry {
        QString name;
        QByteArray content;
        int mode;  // full unix mode, type bits included
        qint64 zeros = -1;  // the size of an entry of zeros, -1 for the others
    };
    QList<Entry> entries_;
    QByteArray comment_;
    bool stored_ = false;
};

}  // namespace Zip
