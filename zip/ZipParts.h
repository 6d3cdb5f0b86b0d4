#pragma once
#include "zip/EntryStream.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace Zip {

// The parts of a ZIP package in memory (libzip), each read up to a size of its
// own and all of them together up to a total, so a small archive that unpacks
// to a huge one is refused rather than unpacked. Throws ZipError.
class ZipParts {
public:
    // Throws ZipError when the bytes are no readable ZIP archive. The bytes
    // must outlive the parts.
    ZipParts(const QByteArray& archive, qint64 maxPartBytes, qint64 maxTotalBytes);
    ~ZipParts();
    ZipParts(const ZipParts&) = delete;
    ZipParts& operator=(const ZipParts&) = delete;

    // Whether the archive holds the part (its name's letter case ignored, as
    // package part names are compared), looked up in an index of the names
    // built once: libzip compares such names one entry after another.
    bool contains(const QString& name) const;
    // The names of the parts, in the archive's order.
    QStringList names() const;
    // Whether the ZIP file at the path holds the part, whatever the size and
    // order of its central directory; false when it is no readable ZIP. Reads
    // the central directory only.
    static bool fileContains(const QString& path, const QString& name);
    // The part's bytes, up to maxPartBytes; empty when it is missing. Every
    // read counts towards the total. Throws ZipError when the part is damaged
    // or larger than allowed.
    QByteArray read(const QString& name);
    // Unpacks the part to its end without keeping it, up to maxBytes, so that
    // a damaged part (its checksum) or one too large is refused before a
    // reader of it hands anything over. Throws ZipError.
    void check(const QString& name, qint64 maxBytes);
    // The part, unpacked as it is read, up to maxBytes; an empty stream when
    // it is missing. Towards the total a part opened again counts once, so a
    // reader may walk a package more than once. Throws ZipError when it is
    // encrypted or cannot be opened.
    std::unique_ptr<EntryStream> open(const QString& name, qint64 maxBytes);

private:
    class Stream;
    struct Archive;
    // The entry of the part, -1 when there is none.
    qint64 entryOf(const QString& name) const;

    std::unique_ptr<Archive> archive_;
    QHash<QByteArray, qint64> entries_;  // entry by its name in ASCII lower case, the first of a name
    const qint64 maxPartBytes_, maxTotalBytes_;
    QHash<QString, qint64> unpacked_;  // bytes of each part opened so far, by name
    qint64 readSoFar_ = 0;  // bytes of every read
};

}  // namespace Zip
