#pragma once
#include "invoicefiles/InvoiceFileData.h"

class OfdPackage;

// Checks an OFD's seals (GB/T 38540 as OFD writes them): for each signature
// OFD.xml lists, every Reference's CheckValue against the digest of the part
// it names, by its References' CheckMethod (SM3, 1.2.156.10197.1.401, as
// invoices write it; SHA-256 too), then its signature value (SignedValue.dat,
// SM2: VerifySealSignature). Broken names the first part that is missing or
// differs, a signature value that does not verify, or a seal that cannot be
// read or uses another digest; Unchecked, a signature value of a structure not
// read here (its digests matched). The signer's certificate is not judged.
FileSeal CheckOfdSeal(OfdPackage& package);
