#pragma once
#include "invoicefiles/InvoiceFileData.h"

class OfdPackage;

// Checks an OFD's seals (GB/T 38540 as OFD writes them): for each signature
// OFD.xml lists, every Reference's CheckValue against the digest of the part
// it names, by its References' CheckMethod (SM3, 1.2.156.10197.1.401, as
// invoices write it; SHA-256 too). Broken names the first part that is missing
// or differs, or a seal that cannot be read or uses another digest. The
// signature value itself and the signer's certificate are not checked here.
FileSeal CheckOfdSeal(OfdPackage& package);
