#include "invoicefiles/InvoiceFileKinds.h"

#include "invoicefiles/OfdPackage.h"
#include "invoicefiles/XmlInvoice.h"

#include <QFile>
#include <QImageReader>

InvoiceFileKind InvoiceFileKindOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return InvoiceFileKind::None;
    const QByteArray head = file.read(1024);
    if (head.contains("%PDF-"))
        return InvoiceFileKind::Pdf;
    if (head.startsWith("PK\x03\x04") && file.size() <= OfdLimits::MaxFileBytes && OfdPackage::looksLikeOfd(path))
        return InvoiceFileKind::Ofd;
    if (IsXmlInvoiceHead(head))
        return InvoiceFileKind::Xml;
    file.seek(0);
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    return reader.canRead() ? InvoiceFileKind::Picture : InvoiceFileKind::None;
}
