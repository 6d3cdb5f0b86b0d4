/*
 * Opens an OFD's ZIP, resolves the paths its parts use for each other, and walks their XML. Parts
 * are unpacked on demand and kept in memory, and failures of the ZIP layer are passed on as
 * OfdError. The XML walk and the text reader share one stream: a callback may consume its element
 * up to the end tag, and the walk's depth count relies on it stopping there.
 */
#include "invoicefiles/OfdPackage.h"

#include "zip/ZipParts.h"

#include <QXmlStreamReader>

OfdPackage::OfdPackage(QByteArray bytes) : bytes_(std::move(bytes))
{
    try {
        parts_ = std::make_unique<Zip::ZipParts>(bytes_, OfdLimits::MaxPartBytes, OfdLimits::MaxTotalBytes);
    } catch (const Zip::ZipError& error) {
        throw OfdError(error.message());
    }
    if (!parts_->contains(QStringLiteral("OFD.xml")))
        throw OfdError(QStringLiteral("不是 OFD 文件：没有 OFD.xml"));
}

// Defined here because the header only declares ZipParts, and unique_ptr needs the complete type
// to delete it.
OfdPackage::~OfdPackage() = default;

bool OfdPackage::looksLikeOfd(const QString& path)
{
    return Zip::ZipParts::fileContains(path, QStringLiteral("OFD.xml"));
}

QByteArray OfdPackage::part(const QString& path)
{
    if (path.isEmpty())
        return {};
    if (const auto known = unpacked_.constFind(path); known != unpacked_.constEnd())
        return *known;
    try {
        const QByteArray bytes = parts_->read(path);
        // Empty results are stored too, so a missing part is looked up once.
        unpacked_.insert(path, bytes);
        return bytes;
    } catch (const Zip::ZipError& error) {
        throw OfdError(error.message());
    }
}

QString OfdPackage::pathOf(const QString& folder, const QString& reference)
{
    QString written = reference.trimmed();
    written.replace(u'\\', u'/');
    // From "Doc_0/Signs", "../Res/a.png" gives "Doc_0/Res/a.png" and "/Res/a.png" gives
    // "Res/a.png". An empty reference gives the folder itself.
    QStringList parts = written.startsWith(u'/') ? QStringList() : folder.split(u'/', Qt::SkipEmptyParts);
    for (const QString& name : written.split(u'/', Qt::SkipEmptyParts)) {
        if (name == u'.')
            continue;
        if (name != QStringLiteral(".."))
            parts.append(name);
        else if (parts.isEmpty())
            return {};
        else
            parts.removeLast();
    }
    return parts.join(u'/');
}

QString OfdPackage::folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

void ReadOfdXml(const QByteArray& xml, const std::function<void(QXmlStreamReader&)>& element)
{
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            // Depth 64 is accepted, 65 throws.
            if (++depth > OfdLimits::MaxXmlDepth)
                throw OfdError(QStringLiteral("OFD 文件的 XML 层次过深"));
            element(reader);
        }
        // An element whose text was read ends here too.
        if (reader.isEndElement())
            --depth;
    }
    if (reader.hasError())
        throw OfdError(QStringLiteral("OFD 文件的 XML 无法读取：") + reader.errorString());
}

QString ReadOfdText(QXmlStreamReader& xml)
{
    QString text;
    // Counts only open children, so an end tag met at depth 0 is the element's own.
    int depth = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference: text += xml.text(); break;
        case QXmlStreamReader::StartElement:
            if (++depth > OfdLimits::MaxXmlDepth)
                throw OfdError(QStringLiteral("OFD 文件的 XML 层次过深"));
            break;
        case QXmlStreamReader::EndElement:
            if (depth-- == 0)
                return text;
            break;
        default: break;
        }
    }
    if (xml.hasError())
        throw OfdError(QStringLiteral("OFD 文件的 XML 无法读取：") + xml.errorString());
    return text;
}
