/*
 * Finds invoice data in the XML attachments of an OFD package. The attachment list yields
 * candidate paths, which are read one by one until one gives an invoice number; later ones are
 * then not opened. Element names are mapped to fields of InvoiceFileData, and elements outside the
 * taxonomy's namespace are passed over.
 */
#include "invoicefiles/XbrlInvoice.h"

#include "invoicefiles/OfdPackage.h"

#include <QHash>
#include <QXmlStreamReader>

namespace {

// At most this many attachments are looked into.
constexpr int MaxAttachments = 8;

// Null for a name that is no field. The buyer's two fields lie in a nested object, which a pointer
// to a QString member of InvoiceFileData cannot reach, so they are compared before the table is
// searched.
QString* fieldNamed(InvoiceFileData& data, QStringView name)
{
    static const QHash<QString, QString InvoiceFileData::*> fields = {
        {QStringLiteral("CodeOfInvoice"), &InvoiceFileData::code},
        {QStringLiteral("NumberOfInvoice"), &InvoiceFileData::number},
        {QStringLiteral("DateOfIssue"), &InvoiceFileData::issueDate},
        {QStringLiteral("IdentifyingCode"), &InvoiceFileData::checkCode},
        {QStringLiteral("TotalAmountExcludingTax"), &InvoiceFileData::amountWithoutTax},
        {QStringLiteral("TaxIncludedAmountInFigures"), &InvoiceFileData::amountWithTax},
    };
    if (name == u"NameOfPurchaser")
        return &data.buyer.name;
    if (name == u"TaxpayerIdentificationNumberUnifiedSocialCreditCodeOfPurchaser")
        return &data.buyer.taxNumber;
    const auto field = fields.constFind(name.toString());
    return field == fields.cend() ? nullptr : &(data.*(*field));
}

QStringList xmlAttachments(OfdPackage& package, const QString& attachments)
{
    QStringList paths;
    const QByteArray list = package.part(attachments);
    if (list.isEmpty())
        return paths;
    const QString folder = OfdPackage::folderOf(attachments);
    ReadOfdXml(list, [&](QXmlStreamReader& reader) {
        // The limit counts accepted paths, not FileLoc elements: of ten entries with three
        // filtered out below, all seven others are kept.
        if (reader.name() != u"FileLoc" || paths.size() >= MaxAttachments)
            return;
        const QString path = OfdPackage::pathOf(folder, ReadOfdText(reader).trimmed());
        if (path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) &&
            !path.endsWith(QLatin1String("/original_invoice.xml")))
            paths.append(path);
    });
    return paths;
}

std::optional<InvoiceFileData> xbrlData(const QByteArray& xml)
{
    InvoiceFileData data;
    ReadOfdXml(xml, [&](QXmlStreamReader& reader) {
        if (!reader.namespaceUri().startsWith(QLatin1String("http://xbrl.mof.gov.cn/taxonomy/")))
            return;
        QString* field = fieldNamed(data, reader.name());
        // The first element with text wins; a later one of the same name cannot overwrite it,
        // while a blank one leaves the field open.
        if (field && field->isEmpty())
            *field = ReadOfdText(reader).trimmed();
    });
    return data.number.isEmpty() ? std::nullopt : std::optional(data);
}

}  // namespace

std::optional<InvoiceFileData> XbrlAttachmentData(OfdPackage& package, const QString& attachments)
{
    for (const QString& path : xmlAttachments(package, attachments)) {
        const QByteArray xml = package.part(path);
        if (std::optional<InvoiceFileData> data = xml.isEmpty() ? std::nullopt : xbrlData(xml))
            return data;
    }
    return std::nullopt;
}
