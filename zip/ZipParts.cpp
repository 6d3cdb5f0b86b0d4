#include "zip/ZipParts.h"

#include "zip/EntryFile.h"

#include <algorithm>

namespace Zip {

struct ZipParts::Archive {
    zip_t* zip = nullptr;
    ~Archive()
    {
        if (zip)
            zip_discard(zip);
    }
};

// A part unpacked as the parser asks for bytes, counted towards its own
// limit and the package's total.
class ZipParts::Stream : public EntryFile {
public:
    Stream(zip_file_t* file, const QString& name, qint64 maxBytes, ZipParts& parts)
        : EntryFile(file, name), maxBytes_(maxBytes), parts_(parts)
    {
        if (!isEmptyEntry())
            parts_.unpacked_[name] = 0;  // a part read again counts once; a missing one not at all
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 got = EntryFile::readData(data, maxSize);
        if (got <= 0)
            return got;
        qint64& unpacked = parts_.unpacked_[name()];
        unpacked += got;
        qint64 total = 0;
        for (const qint64 bytes : std::as_const(parts_.unpacked_))
            total += bytes;
        if (unpacked > maxBytes_ || total > parts_.maxTotalBytes_)
            return fail(
                ZipError(ZipError::TooLarge, name(), {}, unpacked > maxBytes_ ? maxBytes_ : parts_.maxTotalBytes_));
        return got;
    }

private:
    const qint64 maxBytes_;
    ZipParts& parts_;
};

ZipParts::ZipParts(const QByteArray& bytes, qint64 maxPartBytes, qint64 maxTotalBytes)
    : archive_(std::make_unique<Archive>()), maxPartBytes_(maxPartBytes), maxTotalBytes_(maxTotalBytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (source)
        archive_->zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive_->zip) {
        const QString detail = QString::fromUtf8(zip_error_strerror(&error));
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        throw ZipError(ZipError::Damaged, {}, detail);
    }
    zip_error_fini(&error);
    const zip_int64_t count = zip_get_num_entries(archive_->zip, 0);
    entries_.reserve(qsizetype(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t entry = count - 1; entry >= 0; --entry) {  // the first of a name stays
        if (const char* name = zip_get_name(archive_->zip, zip_uint64_t(entry), 0))
            entries_.insert(QByteArray(name).toLower(), entry);
    }
}

qint64 ZipParts::entryOf(const QString& name) const
{
    return entries_.value(name.toUtf8().toLower(), -1);
}

ZipParts::~ZipParts() = default;

bool ZipParts::contains(const QString& name) const
{
    return entryOf(name) >= 0;
}

QStringList ZipParts::names() const
{
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(archive_->zip, 0);
    for (zip_int64_t entry = 0; entry < count; ++entry) {
        if (const char* name = zip_get_name(archive_->zip, zip_uint64_t(entry), 0))
            names.append(QString::fromUtf8(name));
    }
    return names;
}

bool ZipParts::fileContains(const QString& path, const QString& name)
{
    int error = 0;
    zip_t* zip = zip_open(libzipPath(path).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return false;
    const bool holds = zip_name_locate(zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
    zip_discard(zip);
    return holds;
}

QByteArray ZipParts::read(const QString& name)
{
    const std::unique_ptr<EntryStream> part = open(name, maxPartBytes_);
    QByteArray bytes;
    char chunk[1 << 16];
    qint64 got = 0;
    while ((got = part->read(chunk, sizeof chunk)) > 0) {
        readSoFar_ += got;
        if (readSoFar_ > maxTotalBytes_)
            throw ZipError(ZipError::TooLarge, name, {}, maxTotalBytes_);
        bytes.append(chunk, qsizetype(got));
    }
    if (const ZipError* failure = part->failure())
        throw *failure;
    return bytes;
}

void ZipParts::check(const QString& name, qint64 maxBytes)
{
    const std::unique_ptr<EntryStream> part = open(name, maxBytes);
    QByteArray chunk(1 << 18, Qt::Uninitialized);
    while (part->read(chunk.data(), chunk.size()) > 0) { }
    if (const ZipError* failure = part->failure())
        throw *failure;
}

std::unique_ptr<EntryStream> ZipParts::open(const QString& name, qint64 maxBytes)
{
    const qint64 index = entryOf(name);
    zip_file_t* file = index < 0 ? nullptr : openEntry(archive_->zip, zip_uint64_t(index), name);
    return std::make_unique<Stream>(file, name, maxBytes, *this);
}

}  // namespace Zip
