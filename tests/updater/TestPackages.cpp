#include "tests/updater/TestPackages.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstring>

ZipBuilder& ZipBuilder::file(const QString& name, const QByteArray& content, int unixMode)
{
    entries_.append({name, content, S_IFREG | unixMode});
    return *this;
}

ZipBuilder& ZipBuilder::folder(const QString& name)
{
    entries_.append({name.endsWith(u'/') ? name : name + u'/', {}, S_IFDIR | 0755});
    return *this;
}

ZipBuilder& ZipBuilder::link(const QString& name, const QString& target)
{
    entries_.append({name, target.toUtf8(), S_IFLNK | 0777});
    return *this;
}

ZipBuilder& ZipBuilder::comment(const QByteArray& text)
{
    comment_ = text;
    return *this;
}

bool ZipBuilder::write(const QString& path) const
{
    QFile::remove(path);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    bool ok = true;
    for (const Entry& entry : entries_) {
        const QByteArray name = entry.name.toUtf8();
        zip_int64_t index = -1;
        if ((entry.mode & S_IFMT) == S_IFDIR) {
            index = zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* source = zip_source_buffer(
                archive, entry.content.constData(), static_cast<zip_uint64_t>(entry.content.size()), 0);
            index = source ? zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
            if (index < 0 && source)
                zip_source_free(source);
        }
        ok = ok && index >= 0 &&
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                static_cast<zip_uint32_t>(entry.mode) << 16) == 0;
    }
    if (!comment_.isEmpty())
        ok = ok &&
            zip_set_archive_comment(archive, comment_.constData(), static_cast<zip_uint16_t>(comment_.size())) == 0;
    return zip_close(archive) == 0 && ok;
}

QByteArray ZipBuilder::bytes() const
{
    QTemporaryFile file;
    file.open();
    write(file.fileName());
    QFile written(file.fileName());
    written.open(QIODevice::ReadOnly);
    return written.readAll();
}

MinisignKey::MinisignKey()
{
    QProcess minisign;
    minisign.start(QStringLiteral("minisign"),
        {QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-f"), QStringLiteral("-p"),
            dir_.filePath(QStringLiteral("key.pub")), QStringLiteral("-s"), dir_.filePath(QStringLiteral("key.sec"))});
    minisign.closeWriteChannel();
    if (!minisign.waitForFinished(30000) || minisign.exitCode() != 0)
        return;
    QFile pub(dir_.filePath(QStringLiteral("key.pub")));
    if (pub.open(QIODevice::ReadOnly))
        publicKey_ = QString::fromLatin1(pub.readAll().split('\n').value(1).trimmed());
}

QByteArray MinisignKey::sign(const QString& filePath, const QString& trustedComment, bool legacy) const
{
    QStringList arguments {QStringLiteral("-S"), QStringLiteral("-s"), dir_.filePath(QStringLiteral("key.sec")),
        QStringLiteral("-m"), filePath, QStringLiteral("-t"), trustedComment};
    if (legacy)
        arguments << QStringLiteral("-l");
    QProcess minisign;
    minisign.start(QStringLiteral("minisign"), arguments);
    minisign.closeWriteChannel();
    if (!minisign.waitForFinished(30000) || minisign.exitCode() != 0)
        return QByteArray();
    QFile signature(filePath + QStringLiteral(".minisig"));
    return signature.open(QIODevice::ReadOnly) ? signature.readAll() : QByteArray();
}

QByteArray ZipOfExactSize(qint64 size)
{
    QByteArray filler(size - 40000, Qt::Uninitialized);
    QRandomGenerator generator(size);
    generator.fillRange(reinterpret_cast<quint32*>(filler.data()), filler.size() / 4);
    ZipBuilder builder;
    builder.file(QStringLiteral("readme.txt"), "exact size").file(QStringLiteral("filler.bin"), filler);
    const qint64 bare = builder.bytes().size();
    if (bare > size || size - bare > 65535)
        return QByteArray();
    return builder.comment(QByteArray(size - bare, 'c')).bytes();
}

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
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: return -1;
    }
}

}  // namespace

bool WriteZeroBomb(const QString& path, const QString& name, qint64 size)
{
    QFile::remove(path);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    ZeroStream stream {size};
    zip_source_t* source = zip_source_function(archive, zeroSource, &stream);
    const zip_int64_t index = source ? zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
        if (source)
            zip_source_free(source);
        zip_discard(archive);
        return false;
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
    return zip_close(archive) == 0;
}

QByteArray WithDeclaredSize(QByteArray archive, quint32 size)
{
    const auto patch = [&](qsizetype at) {
        for (int i = 0; i < 4; ++i)
            archive[at + i] = static_cast<char>((size >> (8 * i)) & 0xff);
    };
    const qsizetype local = archive.indexOf(QByteArray("PK\x03\x04", 4));
    const qsizetype central = archive.indexOf(QByteArray("PK\x01\x02", 4));
    if (local < 0 || central < 0)
        return QByteArray();
    patch(local + 22);
    patch(central + 24);
    return archive;
}
