#pragma once
// A one-page invoice PDF carrying a detached PKCS#7 signature (adbe.pkcs7.detached,
// SHA-256, a self-signed RSA certificate) over the whole file but the
// signature itself, as older e-invoice platforms signed theirs; written by hand
// so that the signed byte ranges are known.
#include "tests/invoicefiles/InvoiceFileFixtures.h"

#include <QByteArray>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

namespace SignedPdf {

// A comment inside the signed bytes, for a test to change.
const QByteArray SignedComment = "% signed text of the invoice\n";

struct Signer {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key {EVP_RSA_gen(2048), &EVP_PKEY_free};
    std::unique_ptr<X509, decltype(&X509_free)> certificate {X509_new(), &X509_free};

    Signer()
    {
        X509* cert = certificate.get();
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24 * 365);
        X509_set_pubkey(cert, key.get());
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(
            name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Fphx test issuer"), -1, -1, 0);
        // Issuer equal to subject makes the certificate self-signed. Signing comes last because it
        // covers the fields set above.
        X509_set_issuer_name(cert, name);
        X509_sign(cert, key.get(), EVP_sha256());
    }

    QByteArray signDetached(const QByteArray& bytes) const
    {
        // The BIO reads the array's own memory without copying it, so bytes must outlive it.
        BIO* data = BIO_new_mem_buf(bytes.constData(), int(bytes.size()));
        // PKCS7_BINARY keeps OpenSSL from translating line ends, which would make the digest
        // differ from that of the file's bytes.
        PKCS7* pkcs7 = PKCS7_sign(certificate.get(), key.get(), nullptr, data, PKCS7_DETACHED | PKCS7_BINARY);
        BIO_free(data);
        if (!pkcs7)
            return {};
        // A null pointer makes i2d_PKCS7 allocate the buffer, which is then freed here after the
        // copy.
        unsigned char* der = nullptr;
        const int size = i2d_PKCS7(pkcs7, &der);
        QByteArray signature(reinterpret_cast<const char*>(der), size);
        OPENSSL_free(der);
        PKCS7_free(pkcs7);
        return signature;
    }
};

inline QByteArray object(int number, const QByteArray& body)
{
    return QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
}

// The invoice's code as an image drawn over most of a 200 × 200 pt page.
inline QByteArray signedInvoicePdf(const QString& payload)
{
    const QImage code = InvoiceFileFixtures::printedCode(payload, 400).convertToFormat(QImage::Format_Grayscale8);
    QByteArray pixels;
    // Copied row by row without QImage's padding, as scan lines are aligned to four bytes and the
    // PDF image expects width × height bytes.
    for (int y = 0; y < code.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(code.constScanLine(y)), code.width());
    const QByteArray drawing = "q 180 0 0 180 10 10 cm /Code Do Q";
    // Room for 8192 bytes of DER, at two hex digits a byte; a longer signature would not fit.
    constexpr int SignatureHexSize = 16384;
    const QByteArray placeholder = "/ByteRange [0 0000000000 0000000000 0000000000]";

    // An object's number is its place in this list plus one, so references such as 7 0 R depend on
    // the order.
    QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] /SigFlags 3 >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /Code 4 0 R >> >> "
        "/Contents 6 0 R /Annots [5 0 R] >>",
        "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(code.width()) + " /Height " +
            QByteArray::number(code.height()) + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Length " +
            QByteArray::number(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream",
        "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Signature1) /Rect [0 0 0 0] /F 132 /P 3 0 R /V 7 0 R >>",
        "<< /Length " + QByteArray::number(drawing.size()) + " >>\nstream\n" + drawing + "\nendstream",
        "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached " + placeholder + " /Contents <" +
            QByteArray(SignatureHexSize, '0') + "> >>",
    };
    QByteArray pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n" + SignedComment;
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Taken before appending, since the table must point at the first byte of each object.
        offsets.append(pdf.size());
        pdf += object(i + 1, objects[i]);
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
        QByteArray::number(xref) + "\n%%EOF\n";

    // The signed ranges: all but the hex string of /Contents, its brackets included.
    const qsizetype contents = pdf.indexOf("/Contents <", offsets.last()) + qsizetype(strlen("/Contents "));
    // Skips the digits and both angle brackets: with contents at 1000, the second range starts at
    // 17386.
    const qsizetype after = contents + SignatureHexSize + 2;
    const auto field = [](qsizetype value) { return QByteArray::number(value).rightJustified(10, '0'); };
    const QByteArray ranges =
        "/ByteRange [0 " + field(contents) + " " + field(after) + " " + field(pdf.size() - after) + "]";
    // Both texts have the same length, so contents and after stay valid.
    pdf.replace(pdf.indexOf(placeholder), placeholder.size(), ranges);
    const QByteArray signature = Signer().signDetached(pdf.left(contents) + pdf.mid(after)).toHex();
    // Starts past the opening bracket; the zeros left after a shorter signature remain as padding.
    pdf.replace(contents + 1, signature.size(), signature);
    return pdf;
}

}  // namespace SignedPdf
