#pragma once
#include "invoicefiles/InvoiceFileOutcome.h"

#include <QImage>
#include <QString>

// Limits checked before anything is rendered or decoded.
namespace InvoiceFileLimits {
constexpr int MaxPdfPages = 5;                // an invoice has its code on its first pages
constexpr qint64 MaxPixels = 40'000'000;      // a picture or a rendered page
constexpr double RenderDpi = 200;             // finds an invoice's 2 cm code reliably
constexpr double RetryDpi = 300;              // once more when nothing was found
}  // namespace InvoiceFileLimits

// Reads an invoice's QR payload from a PDF (recognised by its content, not
// its name) or a picture: the first page with an invoice-shaped payload wins.
InvoiceFileReading ReadInvoiceFile(const QString& path);

// The first invoice-shaped QR payload in an image; empty when there is none.
QString InvoicePayloadInImage(const QImage& image);
