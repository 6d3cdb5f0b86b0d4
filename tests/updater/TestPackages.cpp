#include "tests/updater/TestPackages.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryFile>

#include <sys/stat.h>
#include <zip.h>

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
            zip_source_t* source = zip_source_buffer(archive, entry.content.constData(),
                                                     static_cast<zip_uint64_t>(entry.content.size()), 0);
            index = source ? zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
            if (index < 0 && source)
                zip_source_free(source);
        }
        ok = ok && index >= 0
             && zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                                 static_cast<zip_uint32_t>(entry.mode) << 16)
                    == 0;
    }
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
    minisign.start(QStringLiteral("minisign"), {QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-f"),
                                                QStringLiteral("-p"), dir_.filePath(QStringLiteral("key.pub")),
                                                QStringLiteral("-s"), dir_.filePath(QStringLiteral("key.sec"))});
    minisign.closeWriteChannel();
    if (!minisign.waitForFinished(30000) || minisign.exitCode() != 0)
        return;
    QFile pub(dir_.filePath(QStringLiteral("key.pub")));
    if (pub.open(QIODevice::ReadOnly))
        publicKey_ = QString::fromLatin1(pub.readAll().split('\n').value(1).trimmed());
}

QByteArray MinisignKey::sign(const QString& filePath, const QString& trustedComment, bool legacy) const
{
    QStringList arguments{QStringLiteral("-S"), QStringLiteral("-s"), dir_.filePath(QStringLiteral("key.sec")),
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
