#include "xls/ZipParts.h"

#include "xls/XlsError.h"

#include <QFile>

#include <algorithm>

#include <zip.h>

namespace Xls {
namespace {

const QString Damaged = QStringLiteral("工作簿文件不完整或已损坏");

QString damagedBecause(const QString& detail)
{
    return Damaged + QStringLiteral("：") + detail;
}

QString tooLarge(qint64 limit, const QString& name)
{
    return QStringLiteral("工作簿太大：解压后超过 %1 字节（%2）").arg(limit).arg(name);
}

}  // namespace

struct ZipParts::Archive {
    zip_t* zip = nullptr;
    ~Archive()
    {
        if (zip)
            zip_discard(zip);
    }
};

// Unpacks a part chunk by chunk as the parser asks for bytes.
class ZipParts::Stream : public PartStream {
public:
    Stream(zip_file_t* file, const QString& name, qint64 maxBytes, ZipParts& parts)
        : file_(file), name_(name), maxBytes_(maxBytes), parts_(parts)
    {
        if (file_)
            parts_.unpacked_[name_] = 0;  // a part read again counts once; a missing one not at all
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~Stream() override
    {
        if (file_)
            zip_fclose(file_);
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (!file_)
            return 0;  // a missing part is empty
        const zip_int64_t got = zip_fread(file_, data, zip_uint64_t(maxSize));
        if (got < 0)
            return fail(damagedBecause(name_ + QStringLiteral("：") + QString::fromUtf8(zip_file_strerror(file_))));
        qint64& unpacked = parts_.unpacked_[name_];
        unpacked += got;
        qint64 total = 0;
        for (const qint64 bytes : std::as_const(parts_.unpacked_))
            total += bytes;
        if (unpacked > maxBytes_ || total > parts_.maxTotalBytes_) {
            return fail(tooLarge(unpacked > maxBytes_ ? maxBytes_ : parts_.maxTotalBytes_, name_));
        }
        return got;
    }

private:
    zip_file_t* file_;
    const QString name_;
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
        throw XlsError(damagedBecause(detail));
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

bool ZipParts::fileContains(const QString& path, const QString& name)
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return false;
    const bool holds = zip_name_locate(zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
    zip_discard(zip);
    return holds;
}

QByteArray ZipParts::read(const QString& name)
{
    const std::unique_ptr<PartStream> part = open(name, maxPartBytes_);
    QByteArray bytes;
    char chunk[1 << 16];
    qint64 got = 0;
    while ((got = part->read(chunk, sizeof chunk)) > 0) {
        readSoFar_ += got;
        if (readSoFar_ > maxTotalBytes_)
            throw XlsError(tooLarge(maxTotalBytes_, name));
        bytes.append(chunk, qsizetype(got));
    }
    if (!part->failure().isEmpty())
        throw XlsError(part->failure());
    return bytes;
}

void ZipParts::check(const QString& name, qint64 maxBytes)
{
    const std::unique_ptr<PartStream> part = open(name, maxBytes);
    QByteArray chunk(1 << 18, Qt::Uninitialized);
    while (part->read(chunk.data(), chunk.size()) > 0) { }
    if (!part->failure().isEmpty())
        throw XlsError(part->failure());
}

std::unique_ptr<PartStream> ZipParts::open(const QString& name, qint64 maxBytes)
{
    const qint64 index = entryOf(name);
    if (index < 0)
        return std::make_unique<Stream>(nullptr, name, maxBytes, *this);
    zip_file_t* file = zip_fopen_index(archive_->zip, zip_uint64_t(index), 0);
    if (!file) {
        const zip_error_t* error = zip_get_error(archive_->zip);
        if (zip_error_code_zip(error) == ZIP_ER_ENCRNOTSUPP || zip_error_code_zip(error) == ZIP_ER_NOPASSWD)
            throw XlsError(QStringLiteral("工作簿已用密码加密，无法读取"));
        throw XlsError(damagedBecause(name + QStringLiteral("：") + QString::fromUtf8(zip_strerror(archive_->zip))));
    }
    return std::make_unique<Stream>(file, name, maxBytes, *this);
}

}  // namespace Xls
