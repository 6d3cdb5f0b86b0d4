#include "xls/ZipParts.h"

#include "xls/XlsError.h"

#include <zip.h>

namespace Xls {
namespace {

const QString Damaged = QStringLiteral("工作簿文件不完整或已损坏");

QString damagedBecause(const QString& detail) { return Damaged + QStringLiteral("：") + detail; }

}  // namespace

struct ZipParts::Archive {
    zip_t* zip = nullptr;
    ~Archive()
    {
        if (zip)
            zip_discard(zip);
    }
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
}

ZipParts::~ZipParts() = default;

bool ZipParts::contains(const QString& name) const
{
    return zip_name_locate(archive_->zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

QByteArray ZipParts::read(const QString& name)
{
    const zip_int64_t index = zip_name_locate(archive_->zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0)
        return {};
    zip_file_t* file = zip_fopen_index(archive_->zip, zip_uint64_t(index), 0);
    if (!file) {
        const zip_error_t* error = zip_get_error(archive_->zip);
        if (zip_error_code_zip(error) == ZIP_ER_ENCRNOTSUPP || zip_error_code_zip(error) == ZIP_ER_NOPASSWD)
            throw XlsError(QStringLiteral("工作簿已用密码加密，无法读取"));
        throw XlsError(damagedBecause(name + QStringLiteral("：") + QString::fromUtf8(zip_strerror(archive_->zip))));
    }
    QByteArray part;
    char chunk[1 << 16];
    zip_int64_t got = 0;
    while ((got = zip_fread(file, chunk, sizeof chunk)) > 0) {
        readSoFar_ += got;
        if (part.size() + got > maxPartBytes_ || readSoFar_ > maxTotalBytes_) {
            zip_fclose(file);
            throw XlsError(QStringLiteral("工作簿太大：解压后超过 %1 字节（%2）").arg(readSoFar_ > maxTotalBytes_ ? maxTotalBytes_ : maxPartBytes_).arg(name));
        }
        part.append(chunk, qsizetype(got));
    }
    const QString detail = QString::fromUtf8(zip_file_strerror(file));
    zip_fclose(file);
    if (got < 0)
        throw XlsError(damagedBecause(name + QStringLiteral("：") + detail));
    return part;
}

}  // namespace Xls
