/*
 * Recognises an XML invoice by its root element and reads its fields in one pass. The first
 * element decides whether anything is taken; under another root the pass still runs, but the
 * result stays empty.
 */
#include "invoicefiles/XmlInvoice.h"

#include "invoicefiles/OfdPackage.h"

#include <QXmlStreamReader>

namespace {

// The field of the invoice's data an element names.
QString* fieldNamed(InvoiceFileData& data, QStringView name)
{
    if (name == u"EIid" || name == u"InvoiceNumber")
        return &data.number;
    if (name == u"IssueTime")
        return &data.issueDate;
    if (name == u"TotalTax-includedAmount")
        return &data.amountWithTax;
    if (name == u"TotalAmWithoutTax")
        return &data.amountWithoutTax;
    if (name == u"BuyerName")
        return &data.buyer.name;
    if (name == u"BuyerIdNum")
        return &data.buyer.taxNumber;
    return nullptr;
}

}  // namespace

bool IsXmlInvoiceHead(const QByteArray& head)
{
    QXmlStreamReader reader(head);
    // A declaration or comments before the root are skipped. A head cut off inside the root's
    // start tag ends in a reader error and gives false.
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return reader.name() == u"EInvoice";
    }
    return false;
}

XmlInvoice ReadXmlInvoice(const QByteArray& xml)
{
    XmlInvoice invoice;
    InvoiceFileData data;
    bool root = true;
    bool isInvoice = false;
    ReadOfdXml(xml, [&](QXmlStreamReader& reader) {
        // True on the first call only, so the root alone settles isInvoice and a nested EInvoice
        // cannot change it.
        if (std::exchange(root, false))
            isInvoice = reader.name() == u"EInvoice";
        if (isInvoice && reader.name() == u"SignatureValue")
            invoice.signedByTaxBureau = true;
        QString* field = isInvoice ? fieldNamed(data, reader.name()) : nullptr;
        // Two element names feed the number, so whichever has text first in the document is kept.
        if (field && field->isEmpty())
            *field = ReadOfdText(reader).trimmed();
    });
    // The time of day, when written, is no part of 开票日期.
    data.issueDate = data.issueDate.section(u' ', 0, 0);
    // Without a number the other fields are discarded, but signedByTaxBureau stays as found.
    if (!data.number.isEmpty())
        invoice.data = data;
    return invoice;
}
