#pragma once
#include "base/AppError.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class QXmlStreamReader;
namespace Zip {
class ZipParts;
}

// An OFD that cannot be read: no ZIP, no OFD.xml, a damaged or oversized part,
// XML that is not well-formed or nested too deep.
class OfdError : public AppError {
public:
    using AppError::AppError;
};

// What an OFD may cost to read: it is outside input.
namespace OfdLimits {
constexpr qint64 MaxFileBytes = 32 << 20;
constexpr qint64 MaxPartBytes = 8 << 20;  // one part unpacked
constexpr qint64 MaxTotalBytes = 48 << 20;  // every part read, unpacked
constexpr int MaxXmlDepth = 64;
constexpr int MaxPages = 10'000;  // pages a document lists
constexpr int MaxPageTemplates = 16;  // templates a page is drawn on
// Characters the custom tags gather, all fields and references together.
constexpr qint64 MaxTagTextCharacters = 1 << 20;
}  // namespace OfdLimits

// An OFD package: a ZIP whose parts are named by paths from its root.
class OfdPackage {
public:
    // Throws OfdError when the bytes are no ZIP or hold no OFD.xml.
    explicit OfdPackage(QByteArray bytes);
    ~OfdPackage();
    OfdPackage(const OfdPackage&) = delete;
    OfdPackage& operator=(const OfdPackage&) = delete;

    // Whether the file is a ZIP that holds OFD.xml: reading it will tell
    // whether it really is an OFD.
    static bool looksLikeOfd(const QString& path);

    // The part at a path from the root; empty when it is missing or the path
    // is empty. Throws OfdError when the part is damaged or too large. A part
    // is unpacked once: read again (by the seal check after the data), it
    // comes from memory and counts once towards the package's total.
    QByteArray part(const QString& path);

    // The path from the root of `reference`, written relative to `folder` (a
    // path from the root) or, starting with "/", to the root itself; empty when
    // it leads out of the package.
    static QString pathOf(const QString& folder, const QString& reference);
    // The folder of a part's path ("Doc_0" for "Doc_0/Document.xml").
    static QString folderOf(const QString& path);

private:
    QByteArray bytes_;
    std::unique_ptr<Zip::ZipParts> parts_;
    QHash<QString, QByteArray> unpacked_;
};

// Calls `element` at each start tag of an XML part; it may read the element's
// text (ReadOfdText). Throws OfdError when the XML is not well-formed or nested
// deeper than OfdLimits::MaxXmlDepth.
void ReadOfdXml(const QByteArray& xml, const std::function<void(QXmlStreamReader&)>& element);

// The text of the element at whose start tag `xml` stands, its children's text
// included, read up to its end tag in one loop. Throws OfdError when its
// children nest deeper than OfdLimits::MaxXmlDepth below it.
QString ReadOfdText(QXmlStreamReader& xml);
