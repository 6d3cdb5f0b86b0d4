/*
 * Verifies a minisign signature with libsodium. The key and the signature text are decoded and
 * checked for exact sizes first, since the later steps cut them at fixed offsets and pass raw
 * pointers on. CheckSignatureKey stops after comparing key ids and needs no package;
 * VerifyPackageSignature goes on to the file's bytes, then the trusted comment, then the version
 * in that comment. Each failed step throws, so returning normally means that all of them passed.
 */
#include "updater/PackageSignature.h"

#include "updater/UpdaterError.h"

#include <QFile>
#include <QList>

#include <sodium.h>

namespace {

// A decoded key is 2 + 8 + 32 = 42 bytes long, a decoded file signature 2 + 8 + 64 = 74.
constexpr qsizetype kAlgorithmBytes = 2;
constexpr qsizetype kKeyIdBytes = 8;
constexpr qsizetype kSignatureBytes = crypto_sign_BYTES;
constexpr qsizetype kPublicKeyBytes = crypto_sign_PUBLICKEYBYTES;

// Malformed Base64 gives an empty array, which then fails the callers' size checks, so it needs no
// error of its own.
QByteArray decodeBase64(const QByteArray& text)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? decoded.decoded : QByteArray();
}

// libsodium reads 64 signature bytes and 32 key bytes whatever the arrays hold; decodeKey and
// parseSignature must have checked the sizes before.
bool verify(const QByteArray& signature, const unsigned char* message, qsizetype length, const QByteArray& key)
{
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()), message,
               static_cast<unsigned long long>(length), reinterpret_cast<const unsigned char*>(key.constData())) == 0;
}

// The BLAKE2b-512 hash of the file, read in pieces; empty when it cannot be read.
QByteArray hashFile(QFile& file)
{
    crypto_generichash_state state;
    // No key is used, and the maximum output length of 64 bytes makes this BLAKE2b-512. An empty
    // file also has a 64-byte hash, so an empty result can only mean a read error.
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(chunk.data(), chunk.size());
        if (got < 0)
            return QByteArray();
        if (got == 0)
            break;
        crypto_generichash_update(
            &state, reinterpret_cast<const unsigned char*>(chunk.constData()), static_cast<unsigned long long>(got));
    }
    QByteArray hash(crypto_generichash_BYTES_MAX, Qt::Uninitialized);
    crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(hash.data()), hash.size());
    return hash;
}

struct Signature {
    QByteArray algorithm;  // "Ed" signs the bytes, "ED" their hash
    QByteArray keyId;
    QByteArray bytes;
    QByteArray trustedComment;
    QByteArray globalSignature;
};

QByteArray decodeKey(const QString& publicKey)
{
    // sodium_init has to precede the other libsodium calls. Repeating it is harmless: it returns 1
    // when the library is already set up and a negative value only on failure.
    if (sodium_init() < 0)
        throw UpdaterError(QStringLiteral("the signature library could not start"));
    const QByteArray key = decodeBase64(publicKey.toLatin1());
    // The key itself is marked "Ed" in both cases; only the signature's mark varies between "Ed"
    // and "ED".
    if (key.size() != kAlgorithmBytes + kKeyIdBytes + kPublicKeyBytes || !key.startsWith("Ed"))
        throw UpdaterError(QStringLiteral("no valid public key is set"));
    return key;
}

Signature parseSignature(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    // A carriage return left at the end of the trusted comment would change the signed bytes and
    // the version text.
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    static const QByteArray trustedPrefix = "trusted comment: ";
    if (lines.size() < 4 || !lines[0].startsWith("untrusted comment:") || !lines[2].startsWith(trustedPrefix))
        throw UpdaterError(QStringLiteral("the signature is not in minisign's form"));
    const QByteArray fileSignature = decodeBase64(lines[1]);
    const QByteArray globalSignature = decodeBase64(lines[3]);
    if (fileSignature.size() != kAlgorithmBytes + kKeyIdBytes + kSignatureBytes ||
        globalSignature.size() != kSignatureBytes)
        throw UpdaterError(QStringLiteral("the signature is not in minisign's form"));
    // Bytes 0 to 1 are the algorithm, 2 to 9 the key id and 10 to 73 the signature. The comment
    // loses its prefix, so "trusted comment: version:1.0.2" becomes "version:1.0.2".
    const Signature signature {fileSignature.left(kAlgorithmBytes), fileSignature.mid(kAlgorithmBytes, kKeyIdBytes),
        fileSignature.right(kSignatureBytes), lines[2].mid(trustedPrefix.size()), globalSignature};
    if (signature.algorithm != "Ed" && signature.algorithm != "ED")
        throw UpdaterError(QStringLiteral("unknown signature algorithm"));
    return signature;
}

// The signature, once it is known to be made with the key.
Signature signatureByKey(const QByteArray& key, const QByteArray& text)
{
    Signature signature = parseSignature(text);
    // The id only names the key; the proof that this key signed the package is left to verify().
    if (signature.keyId != key.mid(kAlgorithmBytes, kKeyIdBytes))
        throw UpdaterError(QStringLiteral("signed with another key"));
    return signature;
}

}  // namespace

void CheckSignatureKey(const QString& publicKey, const QByteArray& signature)
{
    signatureByKey(decodeKey(publicKey), signature);
}

void VerifyPackageSignature(
    const QString& publicKey, const QByteArray& signatureText, const QString& filePath, const QString& expectedVersion)
{
    const QByteArray key = decodeKey(publicKey);
    const Signature signature = signatureByKey(key, signatureText);
    const QByteArray publicHalf = key.right(kPublicKeyBytes);

    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw UpdaterError(QStringLiteral("the package cannot be read"));
    const bool hashed = signature.algorithm == "ED";
    // The legacy form signs the bytes themselves, so the whole package has to be in memory; the
    // hashed form reads it in pieces of 64 KiB.
    const QByteArray message = hashed ? hashFile(file) : file.readAll();
    if (hashed && message.isEmpty())
        throw UpdaterError(QStringLiteral("the package cannot be read"));
    if (!verify(
            signature.bytes, reinterpret_cast<const unsigned char*>(message.constData()), message.size(), publicHalf))
        throw UpdaterError(QStringLiteral("the package does not match its signature"));

    // The second signature covers the first one's 64 bytes followed by the comment, which binds
    // the two: a comment copied from another signature fails here.
    const QByteArray global = signature.bytes + signature.trustedComment;
    if (!verify(signature.globalSignature, reinterpret_cast<const unsigned char*>(global.constData()), global.size(),
            publicHalf))
        throw UpdaterError(QStringLiteral("the trusted comment does not match its signature"));

    // The comment is compared only now that its signature holds. The match is exact, so
    // "version:1.0.2" does not serve for an expected "1.0.20".
    if (QString::fromUtf8(signature.trustedComment) != SignedVersionPrefix + expectedVersion)
        throw UpdaterError(QStringLiteral("signed for another version"));
}
