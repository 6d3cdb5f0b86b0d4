#pragma once
#include "zip/EntryStream.h"

#include <QString>

#include <memory>

namespace Zip {

// One entry of a ZIP file as its central directory describes it.
struct ZipEntry {
    QString name;  // as written, '/'-separated by convention but not checked
    qint64 size = -1;  // unpacked, as declared; -1 when not declared
    qint64 compressedSize = -1;  // -1 when not declared
    quint32 unixMode = 0;  // st_mode bits (type and permissions) of an entry made on Unix; 0 otherwise
};

// A ZIP file on disk, read entry after entry. Its central directory is checked
// against the rest of the file when it is opened.
class ZipFile {
public:
    // Throws ZipError when the file is no readable, consistent ZIP archive;
    // its detail is libzip's word on why.
    explicit ZipFile(const QString& path);
    ~ZipFile();
    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

    qint64 count() const;
    ZipEntry entry(qint64 index) const;
    // The entry unpacked as it is read; a read past damage or a checksum that
    // does not match fails. Throws ZipError when it is encrypted or cannot be
    // opened.
    std::unique_ptr<EntryStream> open(qint64 index) const;

private:
    struct Archive;
    std::unique_ptr<Archive> archive_;
};

}  // namespace Zip
