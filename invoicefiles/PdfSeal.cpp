/*
 * Reduces a PDF's signature fields to one verdict: they are judged one at a time, the first Broken
 * one ends the search, and an Unchecked one outlasts any Valid ones.
 */
#include "invoicefiles/PdfSeal.h"

#include <poppler/qt6/poppler-form.h>
#include <poppler/qt6/poppler-qt6.h>

namespace {

using Status = Poppler::SignatureValidationInfo::SignatureStatus;

FileSeal checked(const Poppler::FormFieldSignature& signature)
{
    const Poppler::SignatureValidationInfo info =
        signature.validate(Poppler::FormFieldSignature::ValidateWithoutOCSPRevocationCheck);
    const QString name = QStringLiteral("PDF 签名 ") + signature.fullyQualifiedName();
    switch (info.signatureStatus()) {
    case Status::SignatureValid: break;
    case Status::SignatureInvalid:
    case Status::SignatureDigestMismatch: return {FileSeal::State::Broken, name};
    default: return {FileSeal::State::Unchecked, name};
    }
    // A signature can match the bytes it signs and still stop short of the end of the file, so
    // coverage is asked after validity.
    if (!info.signsTotalDocument())
        return {FileSeal::State::Broken, name + QStringLiteral("（签名之后有追加内容）")};
    return {FileSeal::State::Valid, {}};
}

}  // namespace

FileSeal CheckPdfSeal(const Poppler::Document& document)
{
    FileSeal seal;
    for (const std::unique_ptr<Poppler::FormFieldSignature>& signature : document.signatures()) {
        const FileSeal one = checked(*signature);
        if (one.state == FileSeal::State::Broken)
            return one;
        // Once Unchecked, the verdict can only give way to a Broken return. Without signatures the
        // default FileSeal goes back.
        if (seal.state != FileSeal::State::Unchecked)
            seal = one;
    }
    return seal;
}
