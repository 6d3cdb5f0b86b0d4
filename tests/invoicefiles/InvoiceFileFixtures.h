#pragma once
// Invoice files made on the spot: QR codes drawn by ZXing-C++'s writer, put on
// PDF pages through QPdfWriter at the size an invoice prints them (2 cm), and
// photo-like pictures made from the rendered code.
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTransform>

#include <algorithm>

#include <optional>

namespace InvoiceFileFixtures {

// A fully digital invoice (no code, a 20-digit number) and an older one.
inline const QString DigitalPayload = QStringLiteral("01,32,,24442000000012345678,1060.00,20240315,,A1B2,");
inline const QString OlderPayload =
    QStringLiteral("01,04,044031900111,12345678,88.50,20190401,12345678901234567890,C3D4,");
// An older invoice of its own, for a phone's photo beside the other two.
inline const QString PhotoPayload =
    QStringLiteral("01,10,044031900222,87654321,120.00,20240401,11112222333344445555,E5F6,");

// The code's modules, one pixel each, with a quiet zone of `margin` modules.
inline QImage qrCode(const QString& payload, int margin = 4)
{
    const ZXing::BitMatrix bits =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(margin).encode(payload.toStdString(), 0, 0);
    QImage image(bits.width(), bits.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            image.setPixel(x, y, bits.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

// A code as a photo shows it: enlarged, `pixels` wide.
inline QImage printedCode(const QString& payload, int pixels = 600)
{
    return qrCode(payload).scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// An invoice-sized PDF (240 × 140 mm) with one page per entry: a 2 cm code
// of that payload at the top left, or a page of text only when it has none.
inline void writePdf(const QString& path, const QList<std::optional<QString>>& pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(240, 140), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(300);
    QPainter painter(&writer);
    const int twoCentimetres = 236;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        painter.drawText(QRect(400, 100, 2000, 100), QStringLiteral("Invoice page %1").arg(i + 1));
        if (pages[i])
            painter.drawImage(QRect(60, 60, twoCentimetres, twoCentimetres), qrCode(*pages[i]));
    }
}

// An invoice PDF with its code and lines of text below it, as its text layer
// holds them: each line's cells, separated by "|", start at the left and in
// the middle of the page, as an invoice's buyer and seller columns do.
inline void writeInvoicePdf(const QString& path, const QString& payload, const QStringList& lines)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(240, 140), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(300);
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));
    painter.drawImage(QRect(60, 60, 236, 236), qrCode(payload));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(u'|');
        for (qsizetype c = 0; c < cells.size(); ++c)
            painter.drawText(QPoint(int(80 + c * 1300), int(420 + i * 60)), cells[c]);
    }
}

// The printed code on a sheet, turned by `degrees`.
inline QImage turned(const QImage& code, double degrees)
{
    QImage sheet(code.width() + 400, code.height() + 400, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter(&sheet).drawImage(200, 200, code);
    return sheet.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
}

// Lowered contrast (grey on light grey) and noise of ± `noise` levels.
inline QImage dimAndNoisy(const QImage& image, int noise)
{
    QImage result = image.convertToFormat(QImage::Format_Grayscale8);
    QRandomGenerator random(15);
    for (int y = 0; y < result.height(); ++y) {
        uchar* line = result.scanLine(y);
        for (int x = 0; x < result.width(); ++x) {
            const int dimmed = 90 + line[x] * 90 / 255 + random.bounded(-noise, noise + 1);
            line[x] = static_cast<uchar>(std::clamp(dimmed, 0, 255));
        }
    }
    return result;
}

inline quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header declares width × height pixels; its data is a few bytes.
inline QByteArray pngDeclaring(quint32 width, quint32 height)
{
    auto bigEndian = [](quint32 v) {
        const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    };
    auto chunk = [&](const QByteArray& type, const QByteArray& data) {
        return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32(type + data));
    };
    const QByteArray header = bigEndian(width) + bigEndian(height) + QByteArray("\x08\x00\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
        chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", {});
}

// A fully digital invoice's XML as the national platform issues it, reduced
// to the fields read (1060.00 with tax, of 2024-03-15, bought by a person).
inline QByteArray xmlInvoiceOf(const QString& number)
{
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<EInvoice>\n"
        "<Header><EIid>%1</EIid><EInvoiceTag>SWEI3200</EInvoiceTag></Header>\n"
        "<EInvoiceData><BuyerInformation><BuyerName>个人</BuyerName></BuyerInformation>\n"
        "<BasicInformation><TotalAmWithoutTax>1000.00</TotalAmWithoutTax>"
        "<TotalTax-includedAmount>1060.00</TotalTax-includedAmount></BasicInformation></EInvoiceData>\n"
        "<TaxSupervisionInfo><InvoiceNumber>%1</InvoiceNumber><IssueTime>2024-03-15 10:20:30</IssueTime>"
        "</TaxSupervisionInfo>\n</EInvoice>\n")
        .arg(number)
        .toUtf8();
}

// A PDF of `pages` pages `points` wide and high, each drawing the same
// `rectangles` small filled rectangles (one content stream, compressed).
inline QByteArray pdfOfRectangles(int pages, int rectangles, int points)
{
    QByteArray content;
    content.reserve(qsizetype(rectangles) * 16);
    for (int i = 0; i < rectangles; ++i)
        content += QByteArray::number(i % 500) + ' ' + QByteArray::number(i / 500 % 700) + " 1 1 re f\n";
    const QByteArray flate = qCompress(content, 9).mid(4);  // the zlib stream, without Qt's length
    QByteArray kids;
    for (int page = 0; page < pages; ++page)
        kids += QByteArray::number(4 + page) + " 0 R ";
    QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>",
        "<< /Length " + QByteArray::number(flate.size()) + " /Filter /FlateDecode >>\nstream\n" + flate + "\nendstream",
    };
    const QByteArray side = QByteArray::number(points);
    for (int page = 0; page < pages; ++page)
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + side + ' ' + side + "] /Contents 3 0 R >>");
    QByteArray pdf = "%PDF-1.4\n";
    QByteArray xref = "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype i = 0; i < objects.size(); ++i) {
        xref += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xrefAt = pdf.size();
    return pdf + xref + "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
        QByteArray::number(xrefAt) + "\n%%EOF\n";
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace InvoiceFileFixtures
