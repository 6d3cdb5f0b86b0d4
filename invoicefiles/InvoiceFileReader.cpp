#include "invoicefiles/InvoiceFileReader.h"

#include "invoice/InvoicePayload.h"
#include "invoicefiles/BuyerBlock.h"
#include "invoicefiles/InvoiceFileKinds.h"
#include "invoicefiles/OfdInvoice.h"
#include "invoicefiles/OfdPackage.h"
#include "invoicefiles/PdfSeal.h"
#include "invoicefiles/XmlInvoice.h"

// Result::text() gives UTF-8.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>
#include <poppler/qt6/poppler-qt6.h>

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using Kind = InvoiceFileReading::Kind;

QString decodeInvoicePayload(const QImage& grey)
{
    const ZXing::ImageView view(
        grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum, static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    hints.setTryDownscale(true);
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        const QString payload = QString::fromStdString(result.text());
        if (InvoiceOfPayload(payload))
            return payload;
    }
    return {};
}

// Grey, on white where the image is transparent (an OFD's code often is).
QImage greyOnWhite(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_Grayscale8);
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, image);
    return flat.convertToFormat(QImage::Format_Grayscale8);
}

// A code drawn one pixel per module, without a quiet zone: each module made
// a square of pixels, with a white margin around.
QImage enlargedModules(const QImage& grey, int side)
{
    const int factor = (side + std::max(grey.width(), grey.height()) - 1) / std::max(grey.width(), grey.height());
    const QSize size = grey.size() * factor;
    const int margin = 4 * factor;
    QImage sheet(size + QSize(2 * margin, 2 * margin), QImage::Format_Grayscale8);
    sheet.fill(255);
    QPainter(&sheet).drawImage(margin, margin, grey.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    return sheet;
}

// The resolution to render a page at: `dpi`, or less when the page would exceed the pixel cap.
double cappedDpi(const QSizeF& points, double dpi)
{
    const double pixels = points.width() / 72 * dpi * points.height() / 72 * dpi;
    if (pixels <= InvoiceFileLimits::MaxPixels)
        return dpi;
    return dpi * std::sqrt(InvoiceFileLimits::MaxPixels / pixels);
}

// The page's text, a character at a time, where each is drawn.
QList<PageText> textOf(Poppler::Page& page)
{
    QList<PageText> texts;
    for (const std::unique_ptr<Poppler::TextBox>& word : page.textList()) {
        const QString text = word->text();
        for (qsizetype i = 0; i < text.size(); ++i)
            texts.append({text.mid(i, 1), word->charBoundingBox(int(i))});
    }
    return texts;
}

// The buyer the text of the first pages names; none when the deadline passes
// before a page that could name one is read.
std::optional<FileBuyer> buyerOnPages(Poppler::Document& document, int pages, const QDeadlineTimer& deadline)
{
    for (int i = 0; i < pages; ++i) {
        if (deadline.hasExpired())
            return std::nullopt;
        const std::unique_ptr<Poppler::Page> page = document.page(i);
        const FileBuyer buyer = page ? BuyerOnPage(textOf(*page)) : FileBuyer {};
        if (!buyer.name.isEmpty() || !buyer.taxNumber.isEmpty())
            return buyer;
    }
    return FileBuyer {};
}

// Poppler asks between drawing operations whether to stop; the closure is the deadline.
bool pastDeadline(const QVariant& deadline)
{
    return QDeadlineTimer::current().deadline() >= deadline.toLongLong();
}

QImage renderedBefore(const Poppler::Page& page, double dpi, const QDeadlineTimer& deadline)
{
    const double resolution = cappedDpi(page.pageSizeF(), dpi);
    return page.renderToImage(resolution, resolution, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr, nullptr,
        pastDeadline, QVariant::fromValue(deadline.deadline()));
}

InvoiceFileReading readPdf(const QString& path)
{
    const QDeadlineTimer deadline(InvoiceFileLimits::RenderMilliseconds);
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document || document->isLocked() || document->numPages() < 1)
        return InvoiceFileReading::of(Kind::Unreadable);
    const int pages = std::min(document->numPages(), InvoiceFileLimits::MaxPdfPages);
    bool rendered = false;
    for (const double dpi : {InvoiceFileLimits::RenderDpi, InvoiceFileLimits::RetryDpi}) {
        for (int i = 0; i < pages; ++i) {
            const std::unique_ptr<Poppler::Page> page = document->page(i);
            if (!page)
                continue;
            const QImage image = renderedBefore(*page, dpi, deadline);
            if (deadline.hasExpired())
                return InvoiceFileReading::of(Kind::TooComplex);
            if (image.isNull())
                continue;
            rendered = true;
            const QString payload = InvoicePayloadInImage(image);
            if (!payload.isEmpty()) {
                const std::optional<FileBuyer> buyer = buyerOnPages(*document, pages, deadline);
                if (!buyer)
                    return InvoiceFileReading::of(Kind::TooComplex);
                InvoiceFileReading reading = InvoiceFileReading::of(Kind::Payload, payload);
                reading.buyer = *buyer;
                reading.seal = CheckPdfSeal(*document);
                return reading;
            }
        }
        if (!rendered)
            return InvoiceFileReading::of(Kind::Unreadable);
    }
    return InvoiceFileReading::of(Kind::NoInvoice);
}

// The first invoice payload on the picture's pages (a TIFF's first few), or
// why there is none.
InvoiceFileReading readPictureFrom(QIODevice* device)
{
    QImageReader reader(device);
    // Qt refuses images above 128 MiB by default; a picture of the promised pixels, 4 bytes each, fits.
    QImageReader::setAllocationLimit(int(InvoiceFileLimits::MaxPixels * 4 / (1 << 20)) + 1);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    bool read = false;
    // Qt's TIFF reader may answer a jump with false and still take it: the
    // page count decides.
    const int pages = std::clamp(reader.imageCount(), 1, InvoiceFileLimits::MaxPicturePages);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            reader.jumpToImage(page);
        const QSize size = reader.size();
        if (!reader.canRead() || !size.isValid() || qint64(size.width()) * size.height() > InvoiceFileLimits::MaxPixels)
            break;
        const QImage image = reader.read();
        if (image.isNull())
            break;
        read = true;
        const QString payload = InvoicePayloadInImage(image);
        if (!payload.isEmpty())
            return InvoiceFileReading::of(Kind::Payload, payload);
    }
    return InvoiceFileReading::of(read ? Kind::NoInvoice : Kind::Unreadable);
}

InvoiceFileReading readPicture(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return InvoiceFileReading::of(Kind::Unreadable);
    return readPictureFrom(&file);
}

// The file's bytes; nothing when it cannot be read or holds more than the
// limit, however it grows once its size was asked.
std::optional<QByteArray> bytesWithin(const QString& path, qint64 limit)
{
    QFile file(path);
    if (file.size() > limit || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        return std::nullopt;
    return bytes;
}

InvoiceFileReading readOfd(const QString& path)
{
    const std::optional<QByteArray> bytes = bytesWithin(path, OfdLimits::MaxFileBytes);
    if (!bytes)
        return InvoiceFileReading::of(Kind::Unreadable);
    OfdInvoice ofd;
    try {
        ofd = ReadOfdInvoice(*bytes);
    } catch (const OfdError&) {
        return InvoiceFileReading::of(Kind::Unreadable);
    }
    InvoiceFileReading reading = InvoiceFileReading::of(ofd.data ? Kind::Data : Kind::NoInvoice);
    reading.seal = ofd.seal;
    reading.buyer = ofd.data ? ofd.data->buyer : ofd.pageBuyer;
    if (ofd.data)
        reading.fields = ScanFieldsOf(*ofd.data);
    for (QByteArray& image : ofd.codeImages) {
        QBuffer buffer(&image);
        buffer.open(QIODevice::ReadOnly);
        const InvoiceFileReading code = readPictureFrom(&buffer);
        if (code.kind == Kind::Payload) {
            reading.kind = Kind::Payload;
            reading.payload = code.payload;
            break;
        }
    }
    return reading;
}

InvoiceFileReading readXml(const QString& path)
{
    const std::optional<QByteArray> bytes = bytesWithin(path, MaxXmlInvoiceBytes);
    if (!bytes)
        return InvoiceFileReading::of(Kind::Unreadable);
    XmlInvoice invoice;
    try {
        invoice = ReadXmlInvoice(*bytes);
    } catch (const OfdError&) {
        return InvoiceFileReading::of(Kind::Unreadable);
    }
    if (!invoice.data)
        return InvoiceFileReading::of(Kind::NoInvoice);
    InvoiceFileReading reading = InvoiceFileReading::of(Kind::Data);
    reading.fields = ScanFieldsOf(*invoice.data);
    reading.buyer = invoice.data->buyer;
    if (invoice.signedByTaxBureau)
        reading.seal = {FileSeal::State::Unchecked, QStringLiteral("TaxBureauSignature")};
    return reading;
}

}  // namespace

QString InvoicePayloadInImage(const QImage& image)
{
    const QImage grey = greyOnWhite(image);
    QString payload = decodeInvoicePayload(grey);
    // A small picture's modules are a few pixels wide, or one; enlarged, the detector finds them.
    constexpr int SmallSide = 400;
    if (payload.isEmpty() && std::max(grey.width(), grey.height()) < SmallSide) {
        payload = decodeInvoicePayload(enlargedModules(grey, SmallSide));
        if (payload.isEmpty())
            payload = decodeInvoicePayload(grey.scaled(grey.size() * 3, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    return payload;
}

InvoiceFileReading ReadInvoiceFile(const QString& path)
{
    // Only a regular file is opened: a FIFO or a device would block the
    // reader or never end, and a link that loops leads nowhere.
    const QFileInfo file(path);
    if (!file.isFile())
        return InvoiceFileReading::of(Kind::Unreadable);
    if (!file.isReadable())
        return InvoiceFileReading::of(Kind::NoPermission);
    switch (InvoiceFileKindOf(path)) {
    case InvoiceFileKind::Pdf: return readPdf(path);
    case InvoiceFileKind::Ofd: return readOfd(path);
    case InvoiceFileKind::Xml: return readXml(path);
    default: return readPicture(path);
    }
}

InvoiceFilesChosen InvoiceFilesIn(const QStringList& paths)
{
    InvoiceFilesChosen chosen;
    for (const QString& path : paths) {
        if (!QFileInfo(path).isDir()) {
            chosen.toRead.append(path);
            continue;
        }
        const QDir folder(path);
        for (const QString& name : folder.entryList(QDir::Files | QDir::System, QDir::Name | QDir::IgnoreCase)) {
            const QString file = folder.filePath(name);
            const QFileInfo info(file);
            const bool lookedInto = info.isFile() && info.isReadable();
            (lookedInto && InvoiceFileKindOf(file) == InvoiceFileKind::None ? chosen.skipped : chosen.toRead)
                .append(file);
        }
    }
    return chosen;
}
