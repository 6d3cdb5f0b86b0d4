#include "invoicefiles/OfdSeal.h"

#include "invoicefiles/OfdPackage.h"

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
    QString checkMethod;
    QList<Reference> references;
};

QString elementText(QXmlStreamReader& reader)
{
    return ReadOfdText(reader).trimmed();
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
        const QByteArray xml = package.part(list);
        if (xml.isEmpty())
            throw OfdError(list);
        ReadOfdXml(xml, [&](QXmlStreamReader& reader) {
            if (reader.name() == u"Signature" && files.size() < MaxSignatures)
                files.append(OfdPackage::pathOf(OfdPackage::folderOf(list),
                                                reader.attributes().value(QLatin1String("BaseLoc")).toString()));
        });
    }
    return files;
}

Signature signatureAt(OfdPackage& package, const QString& path)
{
    const QByteArray xml = package.part(path);
    if (xml.isEmpty())
        throw OfdError(path);
    Signature signature;
    const QString folder = OfdPackage::folderOf(path);
    ReadOfdXml(xml, [&](QXmlStreamReader& reader) {
        if (reader.name() == u"References")
            signature.checkMethod = reader.attributes().value(QLatin1String("CheckMethod")).toString().trimmed();
        else if (reader.name() == u"Reference" && signature.references.size() < MaxReferences)
            signature.references.append(
                {OfdPackage::pathOf(folder, reader.attributes().value(QLatin1String("FileRef")).toString()), {}});
        else if (reader.name() == u"CheckValue" && !signature.references.isEmpty())
            signature.references.last().checkValue = QByteArray::fromBase64(elementText(reader).toLatin1());
    });
    return signature;
}

const EVP_MD* digestOf(const QString& checkMethod)
{
    const QString method = checkMethod.toLower();
    if (method.isEmpty() || method == u"1.2.156.10197.1.401" || method == u"sm3")
        return EVP_sm3();
    if (method == u"2.16.840.1.101.3.4.2.1" || method == u"sha256" || method == u"sha-256")
        return EVP_sha256();
    return nullptr;
}

QByteArray digest(const EVP_MD* method, const QByteArray& bytes)
{
    QByteArray value(EVP_MAX_MD_SIZE, '\0');
    unsigned int size = 0;
    if (!EVP_Digest(bytes.constData(), size_t(bytes.size()), reinterpret_cast<unsigned char*>(value.data()), &size,
                    method, nullptr))
        return {};
    value.truncate(size);
    return value;
}

FileSeal broken(const QString& part)
{
    return {FileSeal::State::Broken, part};
}

}  // namespace

FileSeal CheckOfdSeal(OfdPackage& package)
{
    try {
        const QStringList files = signatureFiles(package);
        if (files.isEmpty())
            return {};
        for (const QString& file : files) {
            const Signature signature = signatureAt(package, file);
            const EVP_MD* method = digestOf(signature.checkMethod);
            if (!method)
                return broken(file + QStringLiteral("（摘要算法 ") + signature.checkMethod + QStringLiteral("）"));
            if (signature.references.isEmpty())
                return broken(file);
            for (const Reference& reference : signature.references) {
                const QByteArray part = package.part(reference.part);
                if (part.isEmpty() || reference.checkValue.isEmpty() || digest(method, part) != reference.checkValue)
                    return broken(reference.part);
            }
        }
    } catch (const OfdError& error) {
        return broken(error.message());
    }
    return {FileSeal::State::Valid, {}};
}
