#pragma once
#include "invoicefiles/InvoiceFileData.h"

#include <QByteArray>
#include <QList>

#include <optional>

// At most this many images of the first page are tried for the invoice's code.
constexpr int MaxOfdCodeImages = 8;

// What an OFD invoice carries: the pictures that may be its QR code and its
// data written out.
struct OfdInvoice {
    // The images drawn on the first page and its templates, in drawing order.
    QList<QByteArray> codeImages;
    // The attachment original_invoice.xml, else the custom tags (each field
    // the text of the page's text objects it refers to); none when the
    // document has neither or they name no 发票号码.
    std::optional<InvoiceFileData> data;
    // Without data: the buyer the first page prints.
    FileBuyer pageBuyer;
    // What checking its seals found.
    FileSeal seal;
};

// Reads an OFD package (GB/T 33190): OFD.xml, its first document, the first
// page with its templates and resources, the attachments (original_invoice.xml,
// else XBRL), the custom tags and the seals.
// Paths that lead out of the package are not followed. Throws OfdError when
// the bytes are no OFD or a part it needs is damaged or too large.
OfdInvoice ReadOfdInvoice(const QByteArray& package);
