/*
 * Chooses the key for checking update packages, with the configured one going before the built-in
 * one, and tests its form only.
 */
#include "update/UpdateKey.h"

#include "base/Settings.h"

QString BuiltInUpdatePublicKey()
{
    return QStringLiteral(FPHX_UPDATE_PUBLIC_KEY).trimmed();
}

QString UpdatePublicKey(const IniFile& config, const QString& builtIn)
{
    const QString configured = config.read(Settings::ServerSection, Settings::UpdatePublicKeyKey, QString()).trimmed();
    // Both are trimmed first, so a setting of blanks counts as unset.
    return configured.isEmpty() ? builtIn.trimmed() : configured;
}

bool IsUsablePublicKey(const QString& key)
{
    // "Ed", an 8-byte key id and the 32-byte Ed25519 key.
    constexpr qsizetype keyBytes = 2 + 8 + 32;
    // Stray characters are an error here; by default Qt would skip them and might still arrive at
    // 42 bytes.
    const auto decoded =
        QByteArray::fromBase64Encoding(key.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == keyBytes && decoded.decoded.startsWith("Ed");
}
