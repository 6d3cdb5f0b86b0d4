/*
 * Checks an OFD's seals and sums them up in one state. OFD.xml leads to the signature lists, these
 * to the signature files, and each of those to the digests of the parts it covers and to a
 * signature value. The digests are compared first; the signature is then verified over the
 * signature file itself, which ties the listed digests to the seal. Missing or unreadable parts
 * surface as OfdError and end as a broken seal.
 */
#include "invoicefiles/OfdSeal.h"

#include "invoicefiles/OfdPackage.h"
#include "invoicefiles/SealSignature.h"

#include <openssl/evp.h>

#include <QXmlStreamReader>

namespace {

// At most this many seals, and parts each, are checked.
constexpr int MaxSignatures = 16;
constexpr int MaxReferences = 4096;

struct Reference {
    QString part;
    QByteArray checkValue;
};

struct Signature {
    // The file's bytes as stored, because the signature is verified over them; XML written anew
    // could differ and fail.
    QByteArray xml;
    QString checkMethod;
    QList<Reference> references;
    QString signedValue;  // the part holding the seal's signature value
};

QString elementText(QXmlStreamReader& reader)
{
    return ReadOfdText(reader).trimmed();
}

// A part the seal needs; a missing one, or one named outside the package,
// breaks the seal.
QByteArray sealPart(OfdPackage& package, const QString& path, const QString& kind)
{
    const QByteArray part = package.part(path);
    // CheckOfdSeal() catches this and reports the message as the broken part, so the message is
    // just the path, or the kind when there is no path.
    if (part.isEmpty())
        throw OfdError(path.isEmpty() ? kind : path);
    return part;
}

QStringList signatureFiles(OfdPackage& package)
{
    QStringList lists;
    ReadOfdXml(package.part(QStringLiteral("OFD.xml")), [&](QXmlStreamReader& reader) {
        if (reader.name() == u"Signatures")
            lists.append(OfdPackage::pathOf(QString(), elementText(reader)));
    });
    QStringList files;
    for (const QString& list : lists) {
        const QByteArray xml = sealPart(package, list, QStringLiteral("Signatures.xml"));
        ReadOfdXml(xml, [&](QXmlStreamReader& reader) {
            // The limit counts the files of all lists together.
            if (reader.name() == u"Signature" && files.size() < MaxSignatures)
                files.append(OfdPackage::pathOf(
                    OfdPackage::folderOf(list), reader.attributes().value(QLatin1String("BaseLoc")).toString()));
        });
    }
    return files;
}

Signature signatureAt(OfdPackage& package, const QString& path)
{
    const QByteArray xml = sealPart(package, path, QStringLiteral("Signature.xml"));
    Signature signature;
    signature.xml = xml;
    const QString folder = OfdPackage::folderOf(path);
    // A CheckValue belongs to the Reference last opened, so this relies on document order. A
    // FileRef that leads out of the package becomes an empty path, which later fails as a missing
    // part.
    ReadOfdXml(xml, [&](QXmlStreamReader& reader) {
        if (reader.name() == u"References")
            signature.checkMethod = reader.attributes().value(QLatin1String("CheckMethod")).toString().trimmed();
        else if (reader.name() == u"Reference" && signature.references.size() < MaxReferences)
            signature.references.append(
                {OfdPackage::pathOf(folder, reader.attributes().value(QLatin1String("FileRef")).toString()), {}});
        else if (reader.name() == u"SignedValue")
            signature.signedValue = OfdPackage::pathOf(folder, elementText(reader));
        else if (reader.name() == u"CheckValue" && !signature.references.isEmpty())
            signature.references.last().checkValue = QByteArray::fromBase64(elementText(reader).toLatin1());
    });
    return signature;
}

// A signature that names no method is checked with SM3. Null means an unknown method, which the
// caller has to test before computing a digest.
const EVP_MD* digestOf(const QString& checkMethod)
{
    const QString method = checkMethod.toLower();
    if (method.isEmpty() || method == u"1.2.156.10197.1.401" || method == u"sm3")
        return EVP_sm3();
    if (method == u"2.16.840.1.101.3.4.2.1" || method == u"sha256" || method == u"sha-256")
        return EVP_sha256();
    return nullptr;
}

FileSeal broken(const QString& part)
{
    return {FileSeal::State::Broken, part};
}

// One seal: the digest of every part it lists, then its signature value.
FileSeal checkedSeal(OfdPackage& package, const QString& file)
{
    const Signature signature = signatureAt(package, file);
    const EVP_MD* method = digestOf(signature.checkMethod);
    if (!method)
        return broken(file + QStringLiteral("（摘要算法 ") + signature.checkMethod + QStringLiteral("）"));
    // A seal that lists no parts covers nothing, so it counts as broken.
    if (signature.references.isEmpty())
        return broken(file);
    for (const Reference& reference : signature.references) {
        const QByteArray part = package.part(reference.part);
        // An absent part, an absent digest and a differing digest all break the seal; the first
        // such part is the one reported.
        if (part.isEmpty() || reference.checkValue.isEmpty() || SealDigest(method, part) != reference.checkValue)
            return broken(reference.part);
    }
    const QByteArray signedValue = package.part(signature.signedValue);
    if (signedValue.isEmpty())
        return broken(signature.signedValue.isEmpty() ? file : signature.signedValue);
    switch (VerifySealSignature(signedValue, signature.xml)) {
    case SealSignature::Valid: return {FileSeal::State::Valid, {}};
    case SealSignature::Invalid: return broken(signature.signedValue);
    case SealSignature::Unknown: break;
    }
    // The digests matched but the signature could not be judged, so the result is neither Valid
    // nor Broken.
    return {FileSeal::State::Unchecked, signature.signedValue};
}

}  // namespace

FileSeal CheckOfdSeal(OfdPackage& package)
{
    FileSeal seal;
    try {
        for (const QString& file : signatureFiles(package)) {
            const FileSeal one = checkedSeal(package, file);
            // One broken seal decides the whole result, whatever the others say.
            if (one.state == FileSeal::State::Broken)
                return one;
            // Unchecked, once set, is not replaced by a later Valid: Valid, Unchecked, Valid gives
            // Unchecked. Without any seal the default FileSeal is returned.
            if (seal.state != FileSeal::State::Unchecked)
                seal = one;
        }
    } catch (const OfdError& error) {
        return broken(error.message());
    }
    return seal;
}
