#pragma once
// Inside the zip module only: the stream of an entry opened with libzip.
#include "zip/EntryStream.h"

#include <QByteArray>

#include <zip.h>

namespace Zip {

// The path as libzip takes it on this system.
QByteArray libzipPath(const QString& path);

// An entry opened with libzip, read chunk by chunk as its reader asks; a null
// file reads as an empty entry. Closes the file.
class EntryFile : public EntryStream {
public:
    EntryFile(zip_file_t* file, const QString& name);
    ~EntryFile() override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    bool isEmptyEntry() const { return file_ == nullptr; }
    const QString& name() const { return name_; }

private:
    zip_file_t* file_;
    const QString name_;
};

// Opens entry `index` of the archive. Throws ZipError when it is encrypted or
// cannot be opened.
zip_file_t* openEntry(zip_t* zip, zip_uint64_t index, const QString& name);

}  // namespace Zip
