#include "invoicefiles/InvoiceFileReader.h"

#include "invoice/InvoicePayload.h"

// Result::text() gives UTF-8.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>
#include <poppler/qt6/poppler-qt6.h>

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cmath>

namespace {

using Kind = InvoiceFileReading::Kind;

QString decodeInvoicePayload(const QImage& grey)
{
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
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

bool isPdf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(1024).contains("%PDF-");
}

// The resolution to render a page at: `dpi`, or less when the page would exceed the pixel cap.
double cappedDpi(const QSizeF& points, double dpi)
{
    const double pixels = points.width() / 72 * dpi * points.height() / 72 * dpi;
    if (pixels <= InvoiceFileLimits::MaxPixels)
        return dpi;
    return dpi * std::sqrt(InvoiceFileLimits::MaxPixels / pixels);
}

InvoiceFileReading readPdf(const QString& path)
{
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document || document->isLocked() || document->numPages() < 1)
        return {Kind::Unreadable, {}};
    const int pages = std::min(document->numPages(), InvoiceFileLimits::MaxPdfPages);
    bool rendered = false;
    for (const double dpi : {InvoiceFileLimits::RenderDpi, InvoiceFileLimits::RetryDpi}) {
        for (int i = 0; i < pages; ++i) {
            const std::unique_ptr<Poppler::Page> page = document->page(i);
            if (!page)
                continue;
            const double resolution = cappedDpi(page->pageSizeF(), dpi);
            const QImage image = page->renderToImage(resolution, resolution);
            if (image.isNull())
                continue;
            rendered = true;
            const QString payload = InvoicePayloadInImage(image);
            if (!payload.isEmpty())
                return {Kind::Payload, payload};
        }
        if (!rendered)
            return {Kind::Unreadable, {}};
    }
    return {Kind::NoInvoice, {}};
}

InvoiceFileReading readPicture(const QString& path)
{
    QImageReader reader(path);
    // Qt refuses images above 128 MiB by default; a picture of the promised pixels, 4 bytes each, fits.
    QImageReader::setAllocationLimit(int(InvoiceFileLimits::MaxPixels * 4 / (1 << 20)) + 1);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || qint64(size.width()) * size.height() > InvoiceFileLimits::MaxPixels)
        return {Kind::Unreadable, {}};
    const QImage image = reader.read();
    if (image.isNull())
        return {Kind::Unreadable, {}};
    const QString payload = InvoicePayloadInImage(image);
    return payload.isEmpty() ? InvoiceFileReading{Kind::NoInvoice, {}} : InvoiceFileReading{Kind::Payload, payload};
}

}  // namespace

QString InvoicePayloadInImage(const QImage& image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    QString payload = decodeInvoicePayload(grey);
    // A small photo's modules are a few pixels wide; enlarged, the detector finds them.
    constexpr int SmallSide = 400;
    if (payload.isEmpty() && std::max(grey.width(), grey.height()) < SmallSide)
        payload = decodeInvoicePayload(grey.scaled(grey.size() * 3, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return payload;
}

InvoiceFileReading ReadInvoiceFile(const QString& path)
{
    // Only a regular file is opened: a FIFO or a device would block the
    // reader or never end, and a link that loops leads nowhere.
    const QFileInfo file(path);
    if (!file.isFile())
        return {Kind::Unreadable, {}};
    if (!file.isReadable())
        return {Kind::NoPermission, {}};
    return isPdf(path) ? readPdf(path) : readPicture(path);
}
