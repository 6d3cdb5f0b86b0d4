/*
 * Verifies the signature value of an OFD seal with OpenSSL. The DER bytes are split into their
 * top-level items, the to-be-signed item is split again, and its hash of the Signature.xml is
 * compared before the SM2 signature is checked with the certificate's key. A structure or
 * algorithm that does not fit gives Unknown. The split items own their memory, so pointers taken
 * from them hold only while they live.
 */
#include "invoicefiles/SealSignature.h"

#include <openssl/asn1.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <memory>

namespace {

struct Free {
    // pop_free releases the elements along with the stack; freeing the stack alone would leak
    // them.
    void operator()(STACK_OF(ASN1_TYPE) * items) const { sk_ASN1_TYPE_pop_free(items, ASN1_TYPE_free); }
    void operator()(X509* certificate) const { X509_free(certificate); }
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Items = std::unique_ptr<STACK_OF(ASN1_TYPE), Free>;

constexpr int Sm2WithSm3 = NID_SM2_with_SM3;
constexpr char DefaultUserId[] = "1234567812345678";

// Null when the bytes do not decode as a sequence. The decoder advances the pointer it is given,
// here the function's own copy, so the caller's stays put.
Items sequenceOf(const unsigned char* der, long size)
{
    return Items(d2i_ASN1_SEQUENCE_ANY(nullptr, &der, size));
}

// A borrowed pointer into items; null when the sequence failed to decode, is too short or holds
// another type at index, so callers need only one check.
const ASN1_TYPE* item(const Items& items, int index, int type)
{
    if (!items || sk_ASN1_TYPE_num(items.get()) <= index)
        return nullptr;
    const ASN1_TYPE* found = sk_ASN1_TYPE_value(items.get(), index);
    return ASN1_TYPE_get(found) == type ? found : nullptr;
}

QByteArray bytesOf(const ASN1_STRING* string)
{
    return QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(string)), ASN1_STRING_length(string));
}

bool verifies(EVP_PKEY* key, const QByteArray& signature, const QByteArray& signedBytes)
{
    const std::unique_ptr<EVP_MD_CTX, Free> context(EVP_MD_CTX_new());
    EVP_PKEY_CTX* keyContext = nullptr;
    if (!context || EVP_DigestVerifyInit(context.get(), &keyContext, EVP_sm3(), nullptr, key) != 1)
        return false;
    // SM2 hashes the signer's ID and public key ahead of the message, so the ID must be set before
    // the data goes in. sizeof counts the closing NUL: 17 - 1 = 16 bytes.
    if (EVP_PKEY_CTX_set1_id(keyContext, DefaultUserId, sizeof DefaultUserId - 1) != 1)
        return false;
    // A mismatch gives 0 and an error may give a negative value, so only 1 counts as verified.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
               size_t(signature.size()), reinterpret_cast<const unsigned char*>(signedBytes.constData()),
               size_t(signedBytes.size())) == 1;
}

}  // namespace

SealSignature VerifySealSignature(const QByteArray& signedValue, const QByteArray& signatureXml)
{
    // SES_Signature ::= SEQUENCE { toSign TBS_Sign, cert OCTET STRING,
    //     signatureAlgorithm OBJECT IDENTIFIER, signature BIT STRING, timeStamp [0] OPTIONAL }
    const Items seal =
        sequenceOf(reinterpret_cast<const unsigned char*>(signedValue.constData()), long(signedValue.size()));
    const ASN1_TYPE* toSign = item(seal, 0, V_ASN1_SEQUENCE);
    const ASN1_TYPE* certificate = item(seal, 1, V_ASN1_OCTET_STRING);
    const ASN1_TYPE* algorithm = item(seal, 2, V_ASN1_OBJECT);
    const ASN1_TYPE* signature = item(seal, 3, V_ASN1_BIT_STRING);
    if (!toSign || !certificate || !algorithm || !signature || OBJ_obj2nid(algorithm->value.object) != Sm2WithSm3)
        return SealSignature::Unknown;
    // TBS_Sign ::= SEQUENCE { version INTEGER (4), eseal SESeal, timeInfo GeneralizedTime,
    //     dataHash BIT STRING, propertyInfo IA5String, extDatas OPTIONAL }
    const QByteArray signedBytes = bytesOf(toSign->value.sequence);  // its whole encoding
    // OpenSSL keeps a sequence in an ASN1_TYPE as tag, length and content together, so the same
    // bytes can be split here and verified as signed below.
    const Items tbs =
        sequenceOf(reinterpret_cast<const unsigned char*>(signedBytes.constData()), long(signedBytes.size()));
    const ASN1_TYPE* version = item(tbs, 0, V_ASN1_INTEGER);
    const ASN1_TYPE* dataHash = item(tbs, 3, V_ASN1_BIT_STRING);
    if (!version || ASN1_INTEGER_get(version->value.integer) != 4 || !dataHash)
        return SealSignature::Unknown;
    // Compared before the certificate is parsed: a seal over another Signature.xml is Invalid even
    // when its certificate cannot be read.
    if (bytesOf(dataHash->value.bit_string) != SealDigest(EVP_sm3(), signatureXml))
        return SealSignature::Invalid;
    const QByteArray der = bytesOf(certificate->value.octet_string);
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(der.constData());
    const std::unique_ptr<X509, Free> x509(d2i_X509(nullptr, &cursor, long(der.size())));
    // Borrowed from x509, which must stay alive until verifies returns.
    EVP_PKEY* key = x509 ? X509_get0_pubkey(x509.get()) : nullptr;
    if (!key)
        return SealSignature::Unknown;
    return verifies(key, bytesOf(signature->value.bit_string), signedBytes) ? SealSignature::Valid
                                                                            : SealSignature::Invalid;
}

QByteArray SealDigest(const EVP_MD* method, const QByteArray& bytes)
{
    // Sized for the largest digest, then cut to the length written: from 64 bytes to 32 for SM3 or
    // SHA-256.
    QByteArray value(EVP_MAX_MD_SIZE, '\0');
    unsigned int size = 0;
    if (!EVP_Digest(bytes.constData(), size_t(bytes.size()), reinterpret_cast<unsigned char*>(value.data()), &size,
            method, nullptr))
        return {};
    value.truncate(size);
    return value;
}
