#pragma once
#include "invoicefiles/InvoiceFileData.h"

namespace Poppler {
class Document;
}

// Checks a PDF's signatures (adbe.pkcs7.detached and the like) by poppler's
// validation, without judging the signer's certificate: Broken when one does
// not match the bytes it signs or does not cover the whole file (content
// added after signing); Unchecked when poppler cannot verify it (an
// algorithm its cryptography does not know, such as SM2).
FileSeal CheckPdfSeal(const Poppler::Document& document);
