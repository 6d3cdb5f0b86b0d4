#pragma once
#include <QString>

// What a file is by its content, whatever its name says.
enum class InvoiceFileKind {
    None,  // none of the files an invoice comes in, or a file that cannot be looked into
    Pdf,
    Ofd,
    Xml,  // a fully digital invoice's data (root element EInvoice)
    Picture,  // a picture Qt's image plugins read
};

InvoiceFileKind InvoiceFileKindOf(const QString& path);
