#pragma once
#include <QByteArray>
#include <QString>

// Update packages are signed with minisign. The signature's trusted comment
// names the package's version in exactly this form: "version:1.0.2".
inline const QString SignedVersionPrefix = QStringLiteral("version:");

// Checks a minisign signature (the text of a .minisig file) of the file at
// filePath: made with the key whose public half is publicKey (the base64 key
// line of minisign.pub), valid over the file's bytes (legacy "Ed") or their
// BLAKE2b-512 hash ("ED"), its trusted comment intact and equal to
// "version:<expectedVersion>". Throws UpdaterError saying why not.
void VerifyPackageSignature(
    const QString& publicKey, const QByteArray& signature, const QString& filePath, const QString& expectedVersion);

// Checks, before the package is fetched, that the signature is in minisign's
// form and was made with publicKey (the key id it carries). Throws
// UpdaterError saying why not.
void CheckSignatureKey(const QString& publicKey, const QByteArray& signature);
