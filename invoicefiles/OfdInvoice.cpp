/*
 * Pulls out of an OFD package what an invoice needs: the first page's images, the invoice data or
 * else the printed buyer, and the state of the seals. One reader object follows OFD.xml to the
 * document and indexes its pages, templates and resources; that index has to be filled before the
 * other steps, which look everything up in it. Three sources of data are then tried in turn until
 * one gives an invoice number. Parsed pages are kept by path, so the image search and the tag
 * lookup share them.
 */
#include "invoicefiles/OfdInvoice.h"

#include "invoicefiles/OfdPackage.h"
#include "invoicefiles/OfdPageText.h"
#include "invoicefiles/OfdSeal.h"
#include "invoicefiles/XbrlInvoice.h"

#include <QHash>
#include <QXmlStreamReader>

#include <map>

namespace {

// Moves the reader on to the element's end tag, so the attributes have to be read before this is
// called.
QString text(QXmlStreamReader& xml)
{
    return ReadOfdText(xml).trimmed();
}

// An absent attribute reads as an empty string, the same as one written empty.
QString attribute(const QXmlStreamReader& xml, const char* name)
{
    return xml.attributes().value(QLatin1String(name)).toString().trimmed();
}

// Compares the name without its namespace prefix, so ofd:Page and Page both match "Page".
bool named(const QXmlStreamReader& xml, const char* name)
{
    return xml.name() == QLatin1String(name);
}

// The field of the invoice's data an element names, as the attachment and
// the tags name them.
QString* fieldNamed(InvoiceFileData& data, QStringView name)
{
    // Pointers to members rather than to fields, so the one static table serves whichever
    // InvoiceFileData is passed in.
    static const QHash<QString, QString InvoiceFileData::*> fields = {
        {QStringLiteral("InvoiceCode"), &InvoiceFileData::code},
        {QStringLiteral("InvoiceNo"), &InvoiceFileData::number},
        {QStringLiteral("IssueDate"), &InvoiceFileData::issueDate},
        {QStringLiteral("InvoiceCheckCode"), &InvoiceFileData::checkCode},
        {QStringLiteral("TaxExclusiveTotalAmount"), &InvoiceFileData::amountWithoutTax},
        {QStringLiteral("TaxInclusiveTotalAmount"), &InvoiceFileData::amountWithTax},
    };
    // The buyer's fields sit in a nested struct, which a pointer to a member of InvoiceFileData
    // cannot reach, so they are matched by hand.
    if (name == QLatin1String("BuyerName"))
        return &data.buyer.name;
    if (name == QLatin1String("BuyerTaxID"))
        return &data.buyer.taxNumber;
    const auto field = fields.constFind(name.toString());
    // Null for an element that names no field; callers test for it and pass over the element.
    return field == fields.cend() ? nullptr : &(data.*(*field));
}

// What is kept of one parsed content part. Pages and templates are parsed alike, so both use it.
struct PageContent {
    QStringList templateIds;
    QStringList resources;  // the page's own resource files
    QStringList imageResourceIds;
    QHash<QString, QString> texts;  // text object id -> its text
};

// The index built from the document's root part. Its paths are already resolved from the package
// root and can go straight to package_.part().
struct Document {
    QString folder;
    QList<std::pair<QString, QString>> pages;  // id, path
    QHash<QString, QString> pageIds;  // id -> path, the last page of an id
    QHash<QString, QString> templates;  // id -> path
    QStringList resources;
    QString attachments;
    QString customTags;
};

class OfdReading {
public:
    explicit OfdReading(const QByteArray& bytes) : package_(bytes) { }

    OfdInvoice read()
    {
        document_ = documentAt(documentRoot());
        // The steps below take pages.first(), which needs a list that is not empty.
        if (document_.pages.isEmpty())
            return {};
        OfdInvoice invoice;
        // Not wrapped in readable(): a damaged page or resource part ends the whole reading with
        // OfdError, while damage in a data source only moves on to the next one.
        invoice.codeImages = firstPageImages();
        invoice.data = readable([this] { return attachedData(); });
        if (!invoice.data)
            invoice.data = readable([this] { return XbrlAttachmentData(package_, document_.attachments); });
        if (!invoice.data)
            invoice.data = readable([this] { return taggedData(); });
        // The printed text is placed and searched only when all three sources gave nothing.
        if (!invoice.data)
            invoice.pageBuyer = BuyerOnPage(OfdPageText(package_, firstPageParts()));
        // Parts unpacked by the steps above come from the package's memory here. A damaged seal
        // comes back as a state and not as an OfdError.
        invoice.seal = CheckOfdSeal(package_);
        return invoice;
    }

private:
    // Data that cannot be read is no data: the code, or the other data, may still be there.
    template <typename Read>
    static std::optional<InvoiceFileData> readable(Read read)
    {
        // Only OfdError counts as "no data"; any other exception passes through to the caller.
        try {
            return read();
        } catch (const OfdError&) {
            return std::nullopt;
        }
    }

    QString documentRoot()
    {
        QString root;
        // The first DocRoot that gives a path wins, so of several documents only the first is
        // read. OFD.xml lies at the root, hence the empty folder.
        ReadOfdXml(package_.part(QStringLiteral("OFD.xml")), [&](QXmlStreamReader& xml) {
            if (root.isEmpty() && named(xml, "DocRoot"))
                root = OfdPackage::pathOf(QString(), text(xml));
        });
        return root;
    }

    Document documentAt(const QString& path)
    {
        Document document;
        const QByteArray xml = package_.part(path);
        // A missing root part gives a document without pages, which read() turns into an empty
        // result.
        if (xml.isEmpty())
            return document;
        document.folder = OfdPackage::folderOf(path);
        const auto in = [&](QXmlStreamReader& reader) { return OfdPackage::pathOf(document.folder, text(reader)); };
        ReadOfdXml(xml, [&](QXmlStreamReader& reader) {
            // Taken before the branches, because in() moves the reader past the start tag. In
            // Doc_0, a BaseLoc of "Pages/Page_0/Content.xml" becomes
            // "Doc_0/Pages/Page_0/Content.xml". Elements without BaseLoc give just the folder,
            // which their branches do not use.
            const QString located = OfdPackage::pathOf(document.folder, attribute(reader, "BaseLoc"));
            if (named(reader, "Page")) {
                // Tested before appending: 10,000 pages are accepted and the next one throws.
                if (document.pages.size() == OfdLimits::MaxPages)
                    throw OfdError(QStringLiteral("OFD 文件的页数超过 %1").arg(OfdLimits::MaxPages));
                document.pages.append({attribute(reader, "ID"), located});
                document.pageIds.insert(document.pages.last().first, located);
            } else if (named(reader, "TemplatePage"))
                document.templates.insert(attribute(reader, "ID"), located);
            else if (named(reader, "PublicRes") || named(reader, "DocumentRes"))
                document.resources.append(in(reader));
            else if (named(reader, "Attachments"))
                document.attachments = in(reader);
            else if (named(reader, "CustomTags"))
                document.customTags = in(reader);
        });
        return document;
    }

    // Parses a page or template on first use and keeps it. The returned reference stays valid
    // while further pages are added, because std::map does not move its values.
    const PageContent& pageAt(const QString& path)
    {
        const auto cached = pages_.find(path);
        if (cached != pages_.end())
            return cached->second;
        PageContent page;
        // Carries the id from a TextObject's start tag to the TextCodes inside it; the texts of
        // several TextCodes are joined in document order.
        QString textObject;
        const QString folder = OfdPackage::folderOf(path);
        const QByteArray xml = package_.part(path);
        if (!xml.isEmpty()) {
            ReadOfdXml(xml, [&](QXmlStreamReader& reader) {
                if (named(reader, "Template"))
                    addTemplate(page, attribute(reader, "TemplateID"));
                else if (named(reader, "PageRes"))
                    page.resources.append(OfdPackage::pathOf(folder, text(reader)));
                else if (named(reader, "ImageObject"))
                    page.imageResourceIds.append(attribute(reader, "ResourceID"));
                else if (named(reader, "TextObject"))
                    textObject = attribute(reader, "ID");
                else if (named(reader, "TextCode"))
                    page.texts[textObject] += text(reader);
            });
        }
        // Stored only after parsing has succeeded, so a part that throws leaves no half-filled
        // entry. A missing part is stored as an empty page.
        return pages_.emplace(path, std::move(page)).first->second;
    }

    // Each template once: every text reference looks through them all.
    static void addTemplate(PageContent& page, const QString& id)
    {
        if (page.templateIds.contains(id))
            return;
        // Comes after the test for repeats, so only distinct ids count: 16 are accepted and a 17th
        // throws.
        if (page.templateIds.size() == OfdLimits::MaxPageTemplates)
            throw OfdError(QStringLiteral("OFD 页面的模板超过 %1 个").arg(OfdLimits::MaxPageTemplates));
        page.templateIds.append(id);
    }

    // The page and its templates, the page first.
    QList<const PageContent*> withTemplates(const QString& path)
    {
        QList<const PageContent*> contents {&pageAt(path)};
        const QStringList templateIds = contents.first()->templateIds;
        // Ids the document does not list are skipped. Templates named by a template are not
        // followed, so templates that refer to each other cause no loop.
        for (const QString& id : templateIds)
            if (document_.templates.contains(id))
                contents.append(&pageAt(document_.templates.value(id)));
        return contents;
    }

    // The paths in the order of withTemplates(). A template the document does not list gives an
    // empty path, which OfdPageText passes over as a missing part.
    QStringList firstPageParts()
    {
        const QString page = document_.pages.first().second;
        QStringList parts {page};
        for (const QString& id : pageAt(page).templateIds)
            parts.append(document_.templates.value(id));
        return parts;
    }

    // Maps a media id to its path. The first file that defines an id wins, so the order of
    // resourceFiles decides between duplicates.
    QHash<QString, QString> mediaFiles(const QStringList& resourceFiles)
    {
        QHash<QString, QString> media;
        for (const QString& path : resourceFiles) {
            const QByteArray xml = package_.part(path);
            if (xml.isEmpty())
                continue;
            // MediaFile paths are relative to Res's BaseLoc, itself relative to the resource file:
            // Doc_0/DocumentRes.xml with BaseLoc "Res" and "image_1.png" gives
            // Doc_0/Res/image_1.png. Without a BaseLoc the base stays the file's folder.
            QString base = OfdPackage::folderOf(path);
            QString id;
            ReadOfdXml(xml, [&](QXmlStreamReader& reader) {
                if (named(reader, "Res"))
                    base = OfdPackage::pathOf(base, attribute(reader, "BaseLoc"));
                else if (named(reader, "MultiMedia"))
                    id = attribute(reader, "ID");
                else if (named(reader, "MediaFile") && !media.contains(id))
                    media.insert(id, OfdPackage::pathOf(base, text(reader)));
            });
        }
        return media;
    }

    QList<QByteArray> firstPageImages()
    {
        const QList<const PageContent*> contents = withTemplates(document_.pages.first().second);
        // The page's own files go before the document's, so that mediaFiles() prefers the page's
        // entry when both use an id.
        QStringList resources = contents.first()->resources;
        resources += document_.resources;
        const QHash<QString, QString> media = mediaFiles(resources);
        QList<QByteArray> images;
        for (const PageContent* content : contents) {
            for (const QString& id : content->imageResourceIds) {
                if (images.size() == MaxOfdCodeImages)
                    return images;
                // An id without a media file gives an empty path and so no bytes; such images are
                // left out and do not count towards the limit.
                const QByteArray image = package_.part(media.value(id));
                if (!image.isEmpty())
                    images.append(image);
            }
        }
        return images;
    }

    std::optional<InvoiceFileData> attachedData()
    {
        QString original;
        QString name;
        const QString folder = OfdPackage::folderOf(document_.attachments);
        // The name comes from the Attachment's start tag and is used when its FileLoc follows.
        ReadOfdXml(partOrEmptyXml(document_.attachments), [&](QXmlStreamReader& reader) {
            if (named(reader, "Attachment"))
                name = attribute(reader, "Name");
            else if (named(reader, "FileLoc") && original.isEmpty()) {
                const QString path = OfdPackage::pathOf(folder, text(reader));
                // Either the name or the file name is enough. The leading slash keeps a name that
                // merely ends alike, such as "my_original_invoice.xml", from matching.
                if (name == QLatin1String("original_invoice") || path.endsWith(QLatin1String("/original_invoice.xml")))
                    original = path;
            }
        });
        InvoiceFileData data;
        ReadOfdXml(partOrEmptyXml(original), [&](QXmlStreamReader& reader) {
            // Compares only the start of the namespace, so whatever follows that prefix is
            // accepted, while elements of other namespaces cannot fill a field.
            if (!reader.namespaceUri().startsWith(QLatin1String("http://www.edrm.org.cn/schema/e-invoice/")))
                return;
            QString* field = fieldNamed(data, reader.name());
            // The first value that is not empty stays; a later element of the same name does not
            // overwrite it.
            if (field && field->isEmpty())
                *field = text(reader);
        });
        // Without an invoice number the other fields are dropped too, and read() tries the next
        // source.
        return data.number.isEmpty() ? std::nullopt : std::optional(data);
    }

    std::optional<InvoiceFileData> taggedData()
    {
        QStringList tagFiles;
        const QString folder = OfdPackage::folderOf(document_.customTags);
        ReadOfdXml(partOrEmptyXml(document_.customTags), [&](QXmlStreamReader& reader) {
            if (named(reader, "FileLoc"))
                tagFiles.append(OfdPackage::pathOf(folder, text(reader)));
        });
        InvoiceFileData data;
        // Counts across all tag files and also for repeated references, so a short file that
        // refers to one long text many times still meets the limit.
        qint64 characters = 0;
        for (const QString& tagFile : tagFiles) {
            // The enclosing element names the field and the ObjectRefs inside it point to the
            // text. For an InvoiceNo holding an ObjectRef with PageRef 1 and text 25, the first
            // call stores "InvoiceNo" and the second looks up object 25 on page 1.
            QString field;
            ReadOfdXml(partOrEmptyXml(tagFile), [&](QXmlStreamReader& reader) {
                if (!named(reader, "ObjectRef")) {
                    field = reader.name().toString();
                    return;
                }
                // Read before text(), which leaves the start tag and its attributes behind.
                const QString page = attribute(reader, "PageRef");
                const QString objectId = text(reader);
                QString* value = fieldNamed(data, field);
                if (!value)
                    return;
                const QString object = textObject(page, objectId);
                characters += object.size();
                // Tested before the text is added; exactly 1,048,576 characters still pass.
                if (characters > OfdLimits::MaxTagTextCharacters)
                    throw OfdError(
                        QStringLiteral("OFD 文件的标签文字超过 %1 个字符").arg(OfdLimits::MaxTagTextCharacters));
                *value += object;
            });
            // The first tag file that completes a number ends the search. Fields gathered from
            // earlier files are kept with it.
            if (!data.number.isEmpty())
                return data;
        }
        return std::nullopt;
    }

    // The text of a text object on the page (or template) with the id, or on its
    // templates; no page id means the first page.
    QString textObject(const QString& pageId, const QString& objectId)
    {
        // The id is looked up among the pages first and the templates second, so a page wins when
        // both use the same id.
        const auto page = document_.pageIds.constFind(pageId);
        QString path = page != document_.pageIds.cend() ? *page : document_.templates.value(pageId);
        // Only an absent page id falls back to the first page; an unknown one finds no text.
        if (path.isEmpty() && pageId.isEmpty())
            path = document_.pages.first().second;
        if (path.isEmpty())
            return {};
        for (const PageContent* content : withTemplates(path))
            if (content->texts.contains(objectId))
                return content->texts.value(objectId);
        return {};
    }

    // An empty input is a parse error for QXmlStreamReader, so ReadOfdXml would throw. The
    // placeholder makes an absent part read as one without matching elements.
    QByteArray partOrEmptyXml(const QString& path)
    {
        const QByteArray xml = package_.part(path);
        return xml.isEmpty() ? QByteArrayLiteral("<none/>") : xml;
    }

    OfdPackage package_;
    Document document_;
    std::map<QString, PageContent> pages_;  // its values stay where they are
};

}  // namespace

OfdInvoice ReadOfdInvoice(const QByteArray& package)
{
    return OfdReading(package).read();
}
