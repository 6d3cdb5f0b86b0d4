#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Builds ZIP archives entry by entry with libzip, including entries that a
// packer would refuse to write (names stepping out, links).
class ZipBuilder {
public:
    ZipBuilder& file(const QString& name, const QByteArray& content, int unixMode = 0644);
    ZipBuilder& folder(const QString& name);
    ZipBuilder& link(const QString& name, const QString& target);
    // The archive's comment, at most 65,535 bytes: pads an archive to a size.
    ZipBuilder& comment(const QByteArray& text);
    // Writes the archive; false when libzip refused.
    bool write(const QString& path) const;
    QByteArray bytes() const;

private:
    struct Entry {
        QString name;
        QByteArray content;
        int mode;  // full unix mode, type bits included
    };
    QList<Entry> entries_;
    QByteArray comment_;
};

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
