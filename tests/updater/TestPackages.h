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
};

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
