#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "zip/ZipWriter.h"

// Builds ZIP archives entry by entry, including entries that a packer would
// refuse to write (names stepping out, links).
using ZipBuilder = Zip::ZipWriter;

// A signed package of exactly this many bytes (at least 64 KiB): readme.txt
// and random filler, padded with the archive's comment.
QByteArray ZipOfExactSize(qint64 size);

// Writes an archive whose one entry, name, unpacks to size zero bytes. The
// zeros are made while libzip compresses them: nothing of that size is ever
// held in memory or written uncompressed.
bool WriteZeroBomb(const QString& path, const QString& name, qint64 size);

// The archive of a single stored or deflated entry with the entry's declared
// (uncompressed) size changed in its local and central headers.
QByteArray WithDeclaredSize(QByteArray archive, quint32 size);

// A minisign key pair made with Debian's minisign tool, and signatures made with it.
class MinisignKey {
public:
    MinisignKey();
    bool valid() const { return !publicKey_.isEmpty(); }
    // The base64 key line of minisign.pub.
    const QString& publicKey() const { return publicKey_; }
    // Signs the file with the trusted comment; the text of the .minisig file
    // (also left beside the file). legacy signs the bytes ("Ed"), otherwise
    // their hash ("ED").
    QByteArray sign(const QString& filePath, const QString& trustedComment, bool legacy = false) const;

private:
    QTemporaryDir dir_;
    QString publicKey_;
};
