#include "zip/ZipWriter.h"

#include "zip/EntryFile.h"

#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace Zip {
namespace {

struct ZeroStream {
    qint64 size;
    qint64 given = 0;
};

zip_int64_t zeroSource(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* stream = static_cast<ZeroStream*>(user);
    switch (command) {
    case ZIP_SOURCE_OPEN: stream->given = 0; return 0;
    case ZIP_SOURCE_READ: {
        const auto n = static_cast<zip_int64_t>(std::min<zip_uint64_t>(length, stream->size - stream->given));
        memset(data, 0, static_cast<size_t>(n));
        stream->given += n;
        return n;
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = static_cast<zip_uint64_t>(stream->size);
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return 2 * sizeof(int);
    case ZIP_SOURCE_FREE: delete stream; return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: return -1;
    }
}

}  // namespace

ZipWriter& ZipWriter::file(const QString& name, const QByteArray& content, int unixMode)
{
    entries_.append({name, content, S_IFREG | unixMode});
    return *this;
}

ZipWriter& ZipWriter::folder(const QString& name)
{
    entries_.append({name.endsWith(u'/') ? name : name + u'/', {}, S_IFDIR | 0755});
    return *this;
}

ZipWriter& ZipWriter::link(const QString& name, const QString& target)
{
    entries_.append({name, target.toUtf8(), S_IFLNK | 0777});
    return *this;
}

ZipWriter& ZipWriter::zeros(const QString& name, qint64 size)
{
    entries_.append({name, {}, S_IFREG | 0644, size});
    return *this;
}

ZipWriter& ZipWriter::comment(const QByteArray& text)
{
    comment_ = text;
    return *this;
}

ZipWriter& ZipWriter::stored()
{
    stored_ = true;
    return *this;
}

namespace {

// Adds the entry; its index, -1 when libzip refused.
zip_int64_t add(zip_t* archive, const QByteArray& name, const QByteArray& content, int mode, qint64 zeros)
{
    if ((mode & S_IFMT) == S_IFDIR)
        return zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
    zip_source_t* source = nullptr;
    if (zeros >= 0) {
        auto* stream = new ZeroStream {zeros};
        source = zip_source_function(archive, zeroSource, stream);
        if (!source)
            delete stream;
    } else {
        source = zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
    }
    const zip_int64_t index =
        source ? zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
    if (index < 0 && source)
        zip_source_free(source);
    return index;
}

}  // namespace

bool ZipWriter::fill(zip_t* archive) const
{
    bool ok = true;
    for (const Entry& entry : entries_) {
        const zip_int64_t index = add(archive, entry.name.toUtf8(), entry.content, entry.mode, entry.zeros);
        // Zeros are compressed fast: they are many.
        const zip_int32_t method = entry.zeros >= 0 ? ZIP_CM_DEFLATE : stored_ ? ZIP_CM_STORE : ZIP_CM_DEFAULT;
        ok = ok && index >= 0 &&
            zip_file_set_external_attributes(
                archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(entry.mode) << 16) == 0 &&
            zip_set_file_compression(archive, zip_uint64_t(index), method, entry.zeros >= 0 ? 1 : 0) == 0;
    }
    if (!comment_.isEmpty())
        ok = ok && zip_set_archive_comment(archive, comment_.constData(), zip_uint16_t(comment_.size())) == 0;
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return ok;
}

bool ZipWriter::write(const QString& path) const
{
    QFile::remove(path);
    int error = 0;
    zip_t* archive = zip_open(libzipPath(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    return archive && fill(archive);
}

QByteArray ZipWriter::bytes() const
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        if (buffer)
            zip_source_free(buffer);
        return {};
    }
    zip_source_keep(buffer);  // for reading once the archive is closed
    QByteArray bytes;
    if (fill(archive) && zip_source_open(buffer) == 0) {
        char chunk[1 << 16];
        zip_int64_t got = 0;
        while ((got = zip_source_read(buffer, chunk, sizeof chunk)) > 0)
            bytes.append(chunk, qsizetype(got));
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return bytes;
}

}  // namespace Zip
