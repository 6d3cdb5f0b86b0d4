#pragma once
#include "invoicefiles/InvoiceFileOutcome.h"

#include <QImage>
#include <QString>
#include <QStringList>

// Limits checked before anything is rendered or decoded.
namespace InvoiceFileLimits {
constexpr int MaxPdfPages = 5;  // an invoice has its code on its first pages
constexpr int MaxPicturePages = 5;  // of a multi-page picture (TIFF)
constexpr qint64 MaxPixels = 40'000'000;  // a picture, a page of one, or a rendered page
constexpr double RenderDpi = 200;  // finds an invoice's 2 cm code reliably
constexpr double RetryDpi = 300;  // once more when nothing was found
constexpr int RenderMilliseconds = 5'000;  // a PDF's pages drawn and searched, all together
}  // namespace InvoiceFileLimits

// Reads an invoice from a PDF, an OFD or a picture, told apart by content,
// not name: the first invoice-shaped QR payload, an OFD's data when it has
// no code, and the buyer a PDF's text or an OFD's data names.
InvoiceFileReading ReadInvoiceFile(const QString& path);

// The first invoice-shaped QR payload in an image; empty when there is none.
QString InvoicePayloadInImage(const QImage& image);

// The files to read for paths the operator chose or dropped: a file as it
// is; of a folder (not its subfolders), in name order, every file that is a
// PDF, an OFD or a picture by content and every one that cannot be looked
// into (a FIFO, an unreadable file, a link to nowhere), so that each is
// listed with its outcome; the folder's other files are `skipped`.
struct InvoiceFilesChosen {
    QStringList toRead;
    QStringList skipped;
};
InvoiceFilesChosen InvoiceFilesIn(const QStringList& paths);
