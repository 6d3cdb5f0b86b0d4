/*
 * Feeds the input to ReadOfdInvoice, either as the whole package or as one part of an otherwise
 * complete sample invoice. The second way builds a valid ZIP around the input, so that mutations
 * reach the reader of that part instead of failing at the container. Those entry points share one
 * path: readAsPart swaps the part into sampleParts, zipOf packs the result and readQuietly reads
 * it.
 */
#include "fuzz/FuzzEntryPoints.h"
#include "invoicefiles/OfdInvoice.h"
#include "invoicefiles/OfdPackage.h"
#include "zip/ZipWriter.h"

#include <QMap>

namespace {

// OfdError alone is caught; an exception of another type escapes to the fuzzer and counts as a
// crash. The invoice read is dropped, since only the way the reading ends matters.
int readQuietly(const QByteArray& package)
{
    try {
        ReadOfdInvoice(package);
    } catch (const OfdError&) {
        // a refused package is the expected outcome of most inputs
    }
    return 0;
}

// These names are keys of sampleParts as well as the targets of readAsPart. A name that matched no
// key would add an extra part and leave the sample's own one in place, so the input would go
// unread.
const QString Document = QStringLiteral("Doc_0/Document.xml");
const QString Page = QStringLiteral("Doc_0/Pages/Page_0/Content.xml");
const QString Resources = QStringLiteral("Doc_0/DocumentRes.xml");
const QString Attachment = QStringLiteral("Doc_0/Attachs/original_invoice.xml");
const QString Tags = QStringLiteral("Doc_0/Tags/Tag_Invoice.xml");

// A small invoice of every part the reader follows: a page on a template,
// its code's image, an attachment without a 发票号码 and tags that name it, so
// that every part is read.
QMap<QString, QByteArray> sampleParts()
{
    const QByteArray ofd = "xmlns:ofd=\"http://www.ofdspec.org/2016\"";
    const QByteArray invoice = "xmlns:fp=\"http://www.edrm.org.cn/schema/e-invoice/2019\"";
    // The parts hold together by ids and paths, so a change on one side needs its match on the
    // other. Page 10 names template 9; the tags find the code 050001700111 as object 69 on page 9
    // and the number 12235358 as object 70 on page 10, while the date's reference to 71 gives no
    // page. Image object 68 uses resource 6, whose file qrcode.png under the base Res is the part
    // Doc_0/Res/qrcode.png.
    return {
        {QStringLiteral("OFD.xml"),
            "<ofd:OFD " + ofd + "><ofd:DocBody><ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot></ofd:DocBody></ofd:OFD>"},
        {Document,
            "<ofd:Document " + ofd +
                "><ofd:CommonData><ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>"
                "<ofd:TemplatePage ID=\"9\" BaseLoc=\"Tpls/Tpl_0/Content.xml\"/></ofd:CommonData>"
                "<ofd:Pages><ofd:Page ID=\"10\" BaseLoc=\"Pages/Page_0/Content.xml\"/></ofd:Pages>"
                "<ofd:Attachments>Attachs/Attachments.xml</ofd:Attachments>"
                "<ofd:CustomTags>Tags/CustomTags.xml</ofd:CustomTags></ofd:Document>"},
        {Page,
            "<ofd:Page " + ofd +
                "><ofd:Template TemplateID=\"9\"/><ofd:Content><ofd:Layer>"
                "<ofd:ImageObject ID=\"68\" ResourceID=\"6\"/>"
                "<ofd:TextObject ID=\"70\"><ofd:TextCode X=\"0\" Y=\"4\">12235358</ofd:TextCode></ofd:TextObject>"
                "<ofd:TextObject ID=\"71\"><ofd:TextCode X=\"0\" Y=\"4\">2020年08月05日</ofd:TextCode></ofd:TextObject>"
                "</ofd:Layer></ofd:Content></ofd:Page>"},
        {QStringLiteral("Doc_0/Tpls/Tpl_0/Content.xml"),
            "<ofd:Page " + ofd +
                "><ofd:Content><ofd:Layer><ofd:TextObject ID=\"69\"><ofd:TextCode>050001700111"
                "</ofd:TextCode></ofd:TextObject></ofd:Layer></ofd:Content></ofd:Page>"},
        {Resources,
            "<ofd:Res " + ofd +
                " BaseLoc=\"Res\"><ofd:MultiMedias><ofd:MultiMedia ID=\"6\" Type=\"Image\">"
                "<ofd:MediaFile>qrcode.png</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias></ofd:Res>"},
        {QStringLiteral("Doc_0/Res/qrcode.png"), "\x89PNG\r\n\x1a\n"},
        {QStringLiteral("Doc_0/Attachs/Attachments.xml"),
            "<ofd:Attachments " + ofd +
                "><ofd:Attachment Name=\"original_invoice\">"
                "<ofd:FileLoc>original_invoice.xml</ofd:FileLoc></ofd:Attachment></ofd:Attachments>"},
        {Attachment, "<fp:eInvoice " + invoice + "><fp:InvoiceCode>050001700111</fp:InvoiceCode></fp:eInvoice>"},
        {QStringLiteral("Doc_0/Tags/CustomTags.xml"),
            "<ofd:CustomTags " + ofd +
                "><ofd:CustomTag><ofd:FileLoc>Tag_Invoice.xml</ofd:FileLoc></ofd:CustomTag></ofd:CustomTags>"},
        {Tags,
            "<fp:eInvoice " + invoice +
                "><fp:InvoiceCode><fp:ObjectRef PageRef=\"9\">69</fp:ObjectRef></fp:InvoiceCode>"
                "<fp:InvoiceNo><fp:ObjectRef PageRef=\"10\">70</fp:ObjectRef></fp:InvoiceNo>"
                "<fp:IssueDate><fp:ObjectRef>71</fp:ObjectRef></fp:IssueDate></fp:eInvoice>"},
    };
}

// The parts as a ZIP (stored, not compressed), its checksums made by libzip.
QByteArray zipOf(const QMap<QString, QByteArray>& parts)
{
    Zip::ZipWriter zip;
    zip.stored();
    // QMap iterates in key order, so the entries are sorted by name, from
    // Doc_0/Attachs/Attachments.xml to OFD.xml, whatever their order in sampleParts.
    for (auto part = parts.cbegin(); part != parts.cend(); ++part)
        zip.file(part.key(), *part);
    return zip.bytes();
}

// The bytes as the part `name` of the sample invoice.
int readAsPart(const QString& name, const uint8_t* data, size_t size)
{
    QMap<QString, QByteArray> parts = sampleParts();
    // insert replaces the value of an existing key, so the package keeps its ten parts and nine of
    // them stay as in the sample.
    parts.insert(name, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return readQuietly(zipOf(parts));
}

}  // namespace

// Here the input is the ZIP itself, so damaged containers are tried as well as damaged contents.
int FuzzOfdReader(const uint8_t* data, size_t size)
{
    return readQuietly(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
}

// In the sample this part only leads to Doc_0/Document.xml through its DocRoot.
int FuzzOfdRoot(const uint8_t* data, size_t size)
{
    return readAsPart(QStringLiteral("OFD.xml"), data, size);
}
// The sample's document part names the resources, the template, the page, the attachment list and
// the tag list, so input here can redirect each of those paths.
int FuzzOfdDocument(const uint8_t* data, size_t size)
{
    return readAsPart(Document, data, size);
}
int FuzzOfdPage(const uint8_t* data, size_t size)
{
    return readAsPart(Page, data, size);
}
// This part ties resource id 6 to the image file.
int FuzzOfdResources(const uint8_t* data, size_t size)
{
    return readAsPart(Resources, data, size);
}
// The sample's attachment holds a code but no number, which leaves the number to the tags.
int FuzzOfdAttachment(const uint8_t* data, size_t size)
{
    return readAsPart(Attachment, data, size);
}
int FuzzOfdTags(const uint8_t* data, size_t size)
{
    return readAsPart(Tags, data, size);
}
