/*
 * Makes test packages: archives of a set size, archives that unpack to a mass of zeros or misstate
 * their size, and minisign keys and signatures. Failures in making them show as empty results or
 * false, so callers have to check before use.
 */
#include "tests/updater/TestPackages.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <algorithm>
#include <cstring>

MinisignKey::MinisignKey()
{
    QProcess minisign;
    minisign.start(QStringLiteral("minisign"),
        {QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-f"), QStringLiteral("-p"),
            dir_.filePath(QStringLiteral("key.pub")), QStringLiteral("-s"), dir_.filePath(QStringLiteral("key.sec"))});
    // With standard input closed, minisign meets an end of file if it asks for something and
    // cannot wait for an answer.
    minisign.closeWriteChannel();
    if (!minisign.waitForFinished(30000) || minisign.exitCode() != 0)
        return;
    // The key is the second line of the file; without one, value(1) is empty and valid() returns
    // false.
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
    // Random filler hardly compresses, so the comment can make up the rest byte for byte. For
    // 1048576 the filler is 1008576 bytes, which leaves 40000 for headers and comment. The
    // comment's length field has 16 bits, hence the bound of 65535.
    const qint64 bare = builder.bytes().size();
    if (bare > size || size - bare > 65535)
        return QByteArray();
    return builder.comment(QByteArray(size - bare, 'c')).bytes();
}

bool WriteZeroBomb(const QString& path, const QString& name, qint64 size)
{
    return Zip::ZipWriter().zeros(name, size).write(path);
}

QByteArray WithDeclaredSize(QByteArray archive, quint32 size)
{
    // Lowest byte first: 1000 is 0x3E8 and becomes E8 03 00 00.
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
