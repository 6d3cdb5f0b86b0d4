#pragma once
#include <QByteArray>
#include <QString>

#include <memory>

namespace Xls {

// The parts of a ZIP package in memory (libzip), each read up to a size of its
// own and all of them together up to a total, so a small archive that unpacks
// to a huge one is refused rather than unpacked. Throws XlsError.
class ZipParts {
public:
    // Throws XlsError when the bytes are no readable ZIP archive.
    ZipParts(const QByteArray& archive, qint64 maxPartBytes, qint64 maxTotalBytes);
    ~ZipParts();
    ZipParts(const ZipParts&) = delete;
    ZipParts& operator=(const ZipParts&) = delete;

    // Whether the archive holds the part (its name's letter case ignored, as
    // package part names are compared).
    bool contains(const QString& name) const;
    // The part's bytes; empty when it is missing. Throws XlsError when the part
    // is damaged or larger than allowed.
    QByteArray read(const QString& name);

private:
    struct Archive;
    std::unique_ptr<Archive> archive_;
    const qint64 maxPartBytes_, maxTotalBytes_;
    qint64 readSoFar_ = 0;
};

}  // namespace Xls
