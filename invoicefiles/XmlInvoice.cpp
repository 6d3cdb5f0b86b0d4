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
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return reader.name() == u"EInvoice";
    }
    return false;
}

std::optional<InvoiceFileData> ReadXmlInvoice(const QByteArray& xml)
{
    InvoiceFileData data;
    bool root = true;
    bool invoice = false;
    ReadOfdXml(xml, [&](QXmlStreamReader& reader) {
        if (std::exchange(root, false))
            invoice = reader.name() == u"EInvoice";
        QString* field = invoice ? fieldNamed(data, reader.name()) : nullptr;
        if (field && field->isEmpty())
            *field = ReadOfdText(reader).trimmed();
    });
    // The time of day, when written, is no part of 开票日期.
    data.issueDate = data.issueDate.section(u' ', 0, 0);
    return data.number.isEmpty() ? std::nullopt : std::optional(data);
}
