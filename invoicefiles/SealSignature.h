#pragma once
#include <QByteArray>

#include <openssl/types.h>

// What verifying an electronic seal's signature value found.
enum class SealSignature {
    Valid,  // signed by the certificate it carries, over the Signature.xml it seals
    Invalid,  // the value does not verify, or it seals another Signature.xml
    Unknown,  // not the GB/T 38540 (version 4) structure, or an algorithm other than SM2 with SM3
};

// Verifies an OFD seal's SignedValue.dat (GB/T 38540 SES_Signature, version 4):
// its dataHash is the SM3 digest of `signatureXml`, and its SM2 signature over
// the to-be-signed part verifies with the public key of the certificate it
// carries (default user ID 1234567812345678). The certificate itself is not
// judged: whose it is and whether a trusted authority issued it cannot be
// told offline.
SealSignature VerifySealSignature(const QByteArray& signedValue, const QByteArray& signatureXml);

// The digest of the bytes by the method (EVP_sm3(), EVP_sha256()); empty when it fails.
QByteArray SealDigest(const EVP_MD* method, const QByteArray& bytes);
