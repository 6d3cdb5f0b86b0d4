#pragma once
// OFD invoices made from the real one in fixtures/ (see its README): the
// layouts issuers write, each an edit of the real file's parts.
#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include "zip/ZipParts.h"
#include "zip/ZipWriter.h"

#include <limits>

namespace OfdFixtures {

using Parts = QMap<QString, QByteArray>;

inline QString realOfdPath()
{
    return QStringLiteral(FPHX_INVOICE_FIXTURES "/vat-e-invoice-2020.ofd");
}

inline QString fixturePath(const QString& name)
{
    return QStringLiteral(FPHX_INVOICE_FIXTURES "/") + name;
}

inline QByteArray fixture(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray realOfd()
{
    return fixture(realOfdPath());
}

inline Parts partsOf(const QByteArray& ofd)
{
    Parts parts;
    try {
        constexpr qint64 Unbounded = std::numeric_limits<qint64>::max();
        Zip::ZipParts zip(ofd, Unbounded, Unbounded);
        for (const QString& name : zip.names())
            parts.insert(name, zip.read(name));
    } catch (const Zip::ZipError&) {
        parts.clear();
    }
    return parts;
}

// The parts in name order, those named in `first` before the others.
inline bool writeOfd(const QString& path, const Parts& parts, const QStringList& first = {})
{
    QStringList names;
    for (const QString& name : first)
        if (parts.contains(name))
            names.append(name);
    for (const QString& name : parts.keys())
        if (!first.contains(name))
            names.append(name);
    Zip::ZipWriter zip;
    for (const QString& name : names)
        zip.file(name, parts.find(name).value());
    return zip.write(path);
}

inline void replace(Parts& parts, const QString& part, const QByteArray& from, const QByteArray& to)
{
    parts[part].replace(from, to);
}

const QString Page = QStringLiteral("Doc_0/Pages/Page_0/Content.xml");
const QString Document = QStringLiteral("Doc_0/Document.xml");
const QString Attachment = QStringLiteral("Doc_0/Attachs/original_invoice.xml");

// Without the code: neither the image object nor its picture.
inline void dropCode(Parts& parts)
{
    replace(parts, Page,
        "<ofd:ImageObject ID=\"68\" CTM=\"20 0 0 20 0 0\" ResourceID=\"6\" Boundary=\"8.5 3.5 20 20\" />", "");
    parts.remove(QStringLiteral("Doc_0/Res/qrcode.png"));
}

inline void dropAttachment(Parts& parts)
{
    replace(parts, Document, "<ofd:Attachments>Attachs/Attachments.xml</ofd:Attachments>", "");
    parts.remove(Attachment);
}

inline void dropTags(Parts& parts)
{
    replace(parts, Document, "<ofd:CustomTags>Tags/CustomTags.xml</ofd:CustomTags>", "");
}

// Without its seal: the layouts made by editing the real file's parts are
// unsealed files, as an edited copy of a sealed one would no longer match.
inline void dropSeal(Parts& parts)
{
    replace(parts, QStringLiteral("OFD.xml"), "<ofd:Signatures>/Doc_0/Signs/Signatures.xml</ofd:Signatures>", "");
    parts.removeIf([](const auto& part) { return part.key().startsWith(QLatin1String("Doc_0/Signs/")); });
}

inline Parts realParts()
{
    Parts parts = partsOf(realOfd());
    dropSeal(parts);
    return parts;
}

// The attachment alone, in the 2019 namespace or the older 2016 one.
inline Parts attachmentOnly(const QByteArray& namespaceYear = "2019")
{
    Parts parts = realParts();
    dropCode(parts);
    dropTags(parts);
    replace(parts, Attachment, "e-invoice/2019", "e-invoice/" + namespaceYear);
    return parts;
}

// The custom tags alone, as the real file writes them.
inline Parts tagsOnly()
{
    Parts parts = realParts();
    dropCode(parts);
    dropAttachment(parts);
    return parts;
}

// A fully digital invoice's tags: an ofd:root tag file, no code, and its
// 20-digit 发票号码 drawn as two text objects.
inline Parts digitalTagsOnly()
{
    Parts parts = tagsOnly();
    replace(parts, Page, ">12235358</ofd:TextCode>\n      </ofd:TextObject>",
        ">245020000000</ofd:TextCode>\n      </ofd:TextObject>\n"
        "      <ofd:TextObject ID=\"700\" Boundary=\"183 11.7 20 5\" Font=\"3\" Size=\"3.175\">"
        "<ofd:TextCode X=\"0\" Y=\"4.0875\">12235358</ofd:TextCode></ofd:TextObject>");
    replace(parts, QStringLiteral("Doc_0/Tags/CustomTags.xml"), "Tag_Invoice.xml", "CustomTag.xml");
    parts.insert(QStringLiteral("Doc_0/Tags/CustomTag.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<ofd:root xmlns:ofd=\"http://www.ofdspec.org/2016\">\n"
        "  <ofd:InvoiceNo><ofd:ObjectRef PageRef=\"10\">70</ofd:ObjectRef><ofd:ObjectRef "
        "PageRef=\"10\">700</ofd:ObjectRef></ofd:InvoiceNo>\n"
        "  <ofd:IssueDate><ofd:ObjectRef PageRef=\"10\">71</ofd:ObjectRef></ofd:IssueDate>\n"
        "  <ofd:BuyerName><ofd:ObjectRef PageRef=\"10\">75</ofd:ObjectRef></ofd:BuyerName>\n"
        "  <ofd:TaxExclusiveTotalAmount><ofd:ObjectRef "
        "PageRef=\"10\">80</ofd:ObjectRef></ofd:TaxExclusiveTotalAmount>\n"
        "  <ofd:TaxInclusiveTotalAmount><ofd:ObjectRef "
        "PageRef=\"10\">83</ofd:ObjectRef></ofd:TaxInclusiveTotalAmount>\n"
        "</ofd:root>\n"
        "");
    return parts;
}

// The real file with its attachment's text `from` written as `to`.
inline Parts attachmentSaying(const QByteArray& from, const QByteArray& to)
{
    Parts parts = realParts();
    replace(parts, Attachment, from, to);
    return parts;
}

// Made out to a buyer with that name and number.
inline Parts boughtBy(const QByteArray& name, const QByteArray& taxNumber)
{
    Parts parts = attachmentSaying("<fp:BuyerName>个人</fp:BuyerName>", "<fp:BuyerName>" + name + "</fp:BuyerName>");
    replace(
        parts, Attachment, "<fp:BuyerTaxID>\n    </fp:BuyerTaxID>", "<fp:BuyerTaxID>" + taxNumber + "</fp:BuyerTaxID>");
    return parts;
}

// A document of the same pages without any of the invoice's data.
inline Parts noInvoice()
{
    Parts parts = tagsOnly();
    dropTags(parts);
    return parts;
}

// A part that unpacks to more than the reader takes.
inline Parts partTooLarge()
{
    Parts parts = realParts();
    parts[Document].prepend(QByteArray(9 << 20, ' '));
    return parts;
}

// The real file whose data is only in its XBRL attachment, and the one
// whose data is in original_invoice.xml; both sealed.
const QString XbrlOfd = QStringLiteral("vat-xbrl-only-99934328.ofd");
const QString SealedOfd = QStringLiteral("vat-sealed-83089647.ofd");
const QString SealedData = QStringLiteral("Doc_0/Attachs/original_invoice.xml");
const QString XbrlData = QStringLiteral("Doc_0/Attachs/inv_ord_issuer_20220901_03300220021199934328.xml");

// A sealed real file with the text `from` of one part written as `to`.
inline Parts sealedSaying(const QString& name, const QString& part, const QByteArray& from, const QByteArray& to)
{
    Parts parts = partsOf(fixture(fixturePath(name)));
    replace(parts, part, from, to);
    return parts;
}

// A QR-only invoice (a toll invoice's shape): the real file without its
// attachment and tags, its page printing the buyer's name and number.
inline Parts qrOnlyBoughtBy(const QByteArray& name, const QByteArray& taxNumber)
{
    Parts parts = realParts();
    dropAttachment(parts);
    dropTags(parts);
    replace(
        parts, Page, "DeltaX=\"g 1 3.175 -3.175\" DeltaY=\"g 1 0 3.175\">个人<", "DeltaX=\"g 20 3.175\">" + name + "<");
    replace(parts, Page, "</ofd:Layer>",
        "<ofd:TextObject ID=\"701\" Boundary=\"36 35.5 82.5 5\" Font=\"3\" Size=\"3.175\">"
        "<ofd:TextCode X=\"0\" Y=\"4.0875\" DeltaX=\"g 17 2.54\">" +
            taxNumber + "</ofd:TextCode></ofd:TextObject></ofd:Layer>");
    return parts;
}

// A part nested deeper than the reader follows.
inline Parts nestedTooDeep()
{
    Parts parts = realParts();
    parts[Document].replace(
        "<ofd:Pages>", "<ofd:Pages>" + QByteArray("<a>").repeated(100) + QByteArray("</a>").repeated(100));
    return parts;
}

// Hostile packages, each as small as a ZIP makes it: the reader must come to
// an outcome without descending, repeating or copying without end.

// `depth` elements nested inside OFD.xml's DocRoot, whose text is read.
inline Parts nestedInDocRoot(int depth)
{
    Parts parts = realParts();
    replace(parts, QStringLiteral("OFD.xml"), "<ofd:DocRoot>",
        "<ofd:DocRoot>" + QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth));
    return parts;
}

// `depth` elements nested inside the first page's TextCode of the 发票号码.
inline Parts nestedInTextCode(int depth)
{
    Parts parts = realParts();
    replace(parts, Page, ">12235358</ofd:TextCode>",
        ">" + QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth) + "12235358</ofd:TextCode>");
    return parts;
}

// A tag file of `references` ObjectRefs for the 发票号码, all to one text
// object of `characters` characters.
inline Parts tagReferencesToLongText(int references, int characters)
{
    Parts parts = tagsOnly();
    replace(parts, Page, ">12235358</ofd:TextCode>", ">" + QByteArray(characters, '1') + "</ofd:TextCode>");
    parts.insert(QStringLiteral("Doc_0/Tags/Tag_Invoice.xml"),
        "<fp:eInvoice xmlns:fp=\"http://www.edrm.org.cn/schema/e-invoice/2019\"><fp:InvoiceNo>" +
            QByteArray("<fp:ObjectRef PageRef=\"10\">70</fp:ObjectRef>").repeated(references) +
            "</fp:InvoiceNo></fp:eInvoice>");
    return parts;
}

// The real invoice with `pages` page entries in all, the added ones on parts
// of their own when `ownParts` (written in the package when `written`), else
// on one missing part.
inline Parts manyPages(int pages, bool ownParts, bool written = true)
{
    Parts parts = realParts();
    QByteArray entries;
    for (int page = 5; page < pages; ++page) {
        const QByteArray location = "Pages/Page_" + QByteArray::number(ownParts ? page : 5) + "/Content.xml";
        entries += "<ofd:Page ID=\"" + QByteArray::number(1000 + page) + "\" BaseLoc=\"" + location + "\"/>";
        if (ownParts && written)
            parts.insert(QStringLiteral("Doc_0/") + QString::fromLatin1(location), "<ofd:Page/>");
    }
    replace(parts, Document, "</ofd:Pages>", entries + "</ofd:Pages>");
    return parts;
}

// Its tags alone, of `pages` page entries on missing parts (each its own when
// `ownParts`), and `references` more ObjectRefs for the 发票代码, to the added
// pages from the last, before the real ones.
inline Parts tagReferencesToManyPages(int pages, int references, bool ownParts = false)
{
    Parts parts = manyPages(pages, ownParts, false);
    dropCode(parts);
    dropAttachment(parts);
    QByteArray tags;
    for (int reference = 0; reference < references; ++reference)
        tags += "<fp:ObjectRef PageRef=\"" + QByteArray::number(1000 + pages - 1 - reference % (pages - 5)) +
            "\">1</fp:ObjectRef>";
    replace(parts, QStringLiteral("Doc_0/Tags/Tag_Invoice.xml"), "<fp:InvoiceCode>", "<fp:InvoiceCode>" + tags);
    return parts;
}

// Its tags alone, the first page drawn on `templates` templates, each listed
// by the document, and `references` more ObjectRefs to the first page.
inline Parts manyTemplates(int templates, int references)
{
    Parts parts = tagReferencesToManyPages(5, 0);
    QByteArray listed, drawnOn;
    for (int id = 0; id < templates; ++id) {
        listed += "<ofd:TemplatePage ID=\"t" + QByteArray::number(id) + "\" BaseLoc=\"Tpls/Tpl_0/Content.xml\"/>";
        drawnOn += "<ofd:Template TemplateID=\"t" + QByteArray::number(id) + "\"/>";
    }
    replace(parts, Document, "</ofd:CommonData>", listed + "</ofd:CommonData>");
    replace(parts, Page, "<ofd:Content>", drawnOn + "<ofd:Content>");
    replace(parts, QStringLiteral("Doc_0/Tags/Tag_Invoice.xml"), "<fp:InvoiceCode>",
        "<fp:InvoiceCode>" + QByteArray("<fp:ObjectRef PageRef=\"10\">1</fp:ObjectRef>").repeated(references));
    return parts;
}

// The tags of `pages` pages, each on a missing part of its own, and a
// reference to each, in a package of `entries` more empty parts.
inline Parts manyEntries(int entries, int pages)
{
    Parts parts = tagReferencesToManyPages(pages, pages, true);
    for (int entry = 0; entry < entries; ++entry)
        parts.insert(QString::number(entry), {});
    return parts;
}

}  // namespace OfdFixtures
