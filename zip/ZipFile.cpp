#include "zip/ZipFile.h"

#include "zip/EntryFile.h"

#include <limits>

namespace Zip {
namespace {

qint64 declared(bool valid, zip_uint64_t bytes)
{
    if (!valid)
        return -1;
    return bytes > zip_uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                    : qint64(bytes);
}

}  // namespace

struct ZipFile::Archive {
    zip_t* zip = nullptr;
    ~Archive()
    {
        if (zip)
            zip_discard(zip);
    }
};

ZipFile::ZipFile(const QString& path) : archive_(std::make_unique<Archive>())
{
    int code = 0;
    archive_->zip = zip_open(libzipPath(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive_->zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString detail = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw ZipError(ZipError::Damaged, {}, detail);
    }
}

ZipFile::~ZipFile() = default;

qint64 ZipFile::count() const
{
    return zip_get_num_entries(archive_->zip, 0);
}

ZipEntry ZipFile::entry(qint64 index) const
{
    ZipEntry entry;
    const auto at = zip_uint64_t(index);
    if (const char* name = zip_get_name(archive_->zip, at, ZIP_FL_ENC_GUESS))
        entry.name = QString::fromUtf8(name);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_->zip, at, 0, &stat) == 0) {
        entry.size = declared(stat.valid & ZIP_STAT_SIZE, stat.size);
        entry.compressedSize = declared(stat.valid & ZIP_STAT_COMP_SIZE, stat.comp_size);
    }
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive_->zip, at, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX)
        entry.unixMode = attributes >> 16;
    return entry;
}

std::unique_ptr<EntryStream> ZipFile::open(qint64 index) const
{
    const QString name = entry(index).name;
    return std::make_unique<EntryFile>(openEntry(archive_->zip, zip_uint64_t(index), name), name);
}

}  // namespace Zip
