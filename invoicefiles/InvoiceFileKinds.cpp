#include "invoicefiles/InvoiceFileKinds.h"

#include "invoicefiles/OfdPackage.h"
#include "invoicefiles/XmlInvoice.h"

#include <QFile>
#include <QImageReader>

namespace {

// A ZIP whose central directory, at its end, names OFD.xml; reading it will
// tell whether it really is an OFD.
bool looksLikeOfd(QFile& file, const QByteArray& head)
{
    constexpr qint64 DirectoryTail = 64 << 10;
    if (!head.startsWith("PK\x03\x04") || file.size() > OfdLimits::MaxFileBytes)
        return false;
    if (!file.seek(std::max<qint64>(0, file.size() - DirectoryTail)))
        return false;
    return file.read(DirectoryTail).toLower().contains("ofd.xml");
}

}  // namespace

InvoiceFileKind InvoiceFileKindOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return InvoiceFileKind::None;
    const QByteArray head = file.read(1024);
    if (head.contains("%PDF-"))
        return InvoiceFileKind::Pdf;
    if (looksLikeOfd(file, head))
        return InvoiceFileKind::Ofd;
    if (IsXmlInvoiceHead(head))
        return InvoiceFileKind::Xml;
    file.seek(0);
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    return reader.canRead() ? InvoiceFileKind::Picture : InvoiceFileKind::None;
}
