#pragma once
#include "xls/PartStream.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>

namespace Xls {

// The parts of a ZIP package in memory (libzip), each unpacked as it is read,
// up to a size given per part and all distinct parts together up to a total,
// so a small archive that unpacks to a huge one is refused rather than
// unpacked. A part read again counts once. Throws XlsError.
class ZipParts {
public:
    // Throws XlsError when the bytes are no readable ZIP archive. The bytes
    // must outlive the parts.
    ZipParts(const QByteArray& archive, qint64 maxTotalBytes);
    ~ZipParts();
    ZipParts(const ZipParts&) = delete;
    ZipParts& operator=(const ZipParts&) = delete;

    // Whether the archive holds the part (its name's letter case ignored, as
    // package part names are compared).
    bool contains(const QString& name) const;
    // The part, open for reading up to maxBytes; an empty stream when it is
    // missing. Throws XlsError when it is encrypted or cannot be opened.
    std::unique_ptr<PartStream> open(const QString& name, qint64 maxBytes);

private:
    class Stream;
    struct Archive;
    std::unique_ptr<Archive> archive_;
    const qint64 maxTotalBytes_;
    QHash<QString, qint64> unpacked_;  // bytes of each part read so far, by name
};

}  // namespace Xls
