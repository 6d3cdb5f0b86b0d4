// Draws the main window's pictures into a folder: the logo, the four tab
// images, the 立即检测 button and, in icons/, the program's icon in the sizes
// the package installs. Run it again after changing a picture:
//   QT_QPA_PLATFORM=offscreen fphx_draw_desk_pictures desk/pictures
#include "desk/DeskLook.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

const QColor Green = DeskLook::WindowColour;
const int IconSizes[] = {16, 24, 32, 48, 64, 128, 256};
const QColor DarkGreen(62, 112, 4);
const QColor BrightGreen(134, 200, 36);

QFont face(int pixelSize, bool bold)
{
    QFont f = DeskLook::font(pixelSize, bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

QImage canvas(int w, int h, const QColor& fill)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

// A sheet of paper with a folded corner and a tick: the invoice mark.
void drawInvoiceMark(QPainter& p, QRectF box, const QColor& paper, const QColor& ink)
{
    const qreal fold = box.width() * 0.28;
    QPainterPath sheet;
    sheet.moveTo(box.left(), box.top());
    sheet.lineTo(box.right() - fold, box.top());
    sheet.lineTo(box.right(), box.top() + fold);
    sheet.lineTo(box.right(), box.bottom());
    sheet.lineTo(box.left(), box.bottom());
    sheet.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(paper);
    p.drawPath(sheet);
    p.setPen(QPen(ink, qMax<qreal>(1.5, box.width() / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal x = box.left(), y = box.top(), w = box.width(), h = box.height();
    p.drawLine(QPointF(x + w * 0.2, y + h * 0.3), QPointF(x + w * 0.55, y + h * 0.3));
    p.drawLine(QPointF(x + w * 0.2, y + h * 0.48), QPointF(x + w * 0.75, y + h * 0.48));
    p.drawPolyline(
        QList<QPointF> {{x + w * 0.25, y + h * 0.72}, {x + w * 0.42, y + h * 0.86}, {x + w * 0.78, y + h * 0.6}});
}

// Four corner brackets and a scan line: the scanner mark.
void drawScanMark(QPainter& p, QRectF box, const QColor& ink)
{
    p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
    const qreal c = box.width() * 0.3;
    const QRectF b = box;
    p.drawPolyline(QList<QPointF> {{b.left(), b.top() + c}, b.topLeft(), {b.left() + c, b.top()}});
    p.drawPolyline(QList<QPointF> {{b.right() - c, b.top()}, b.topRight(), {b.right(), b.top() + c}});
    p.drawPolyline(QList<QPointF> {{b.left(), b.bottom() - c}, b.bottomLeft(), {b.left() + c, b.bottom()}});
    p.drawPolyline(QList<QPointF> {{b.right() - c, b.bottom()}, b.bottomRight(), {b.right(), b.bottom() - c}});
    p.drawLine(QPointF(b.left() + 3, b.center().y()), QPointF(b.right() - 3, b.center().y()));
}

// A keyboard: the manual-entry mark.
void drawKeyboardMark(QPainter& p, QRectF box, const QColor& ink)
{
    p.setPen(QPen(ink, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(0, box.height() * 0.2, 0, -box.height() * 0.2), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    const qreal top = box.top() + box.height() * 0.34, step = box.width() / 5.2;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col)
            p.drawRect(QRectF(box.left() + step * (0.6 + col), top + row * step * 0.9, step * 0.55, step * 0.5));
    p.drawRect(QRectF(box.left() + step * 1.4, top + 2 * step * 0.9, step * 2.5, step * 0.45));
}

QImage logo()
{
    QImage image = canvas(240, 63, Green);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawInvoiceMark(p, QRectF(16, 11, 32, 41), Qt::white, Green);
    p.setPen(Qt::white);
    p.setFont(face(20, true));
    p.drawText(QRectF(58, 8, 180, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("电子发票核销"));
    p.setFont(face(11, false));
    p.setPen(QColor(235, 246, 220));
    p.drawText(QRectF(59, 36, 180, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("防止同一张发票重复报销"));
    return image;
}

enum class Mark { Scan, Keyboard };

QImage tab(const QString& words, Mark mark, bool bright)
{
    QImage image = canvas(115, 61, Green);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(2, 4, 111, 61), 6, 6);
    p.fillPath(bar, bright ? BrightGreen : DarkGreen);
    if (bright)
        p.fillRect(QRectF(2, 57, 111, 4), Qt::white);
    const QColor ink = bright ? QColor(Qt::white) : QColor(190, 214, 160);
    if (mark == Mark::Scan)
        drawScanMark(p, QRectF(45, 9, 25, 22), ink);
    else
        drawKeyboardMark(p, QRectF(44, 7, 27, 26), ink);
    p.setPen(ink);
    p.setFont(face(14, bright));
    p.drawText(QRectF(0, 33, 115, 22), Qt::AlignCenter, words);
    return image;
}

QImage checkButton()
{
    QImage image = canvas(98, 30, Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath body;
    body.addRoundedRect(QRectF(0.5, 0.5, 97, 29), 5, 5);
    QLinearGradient shade(0, 0, 0, 30);
    shade.setColorAt(0, BrightGreen);
    shade.setColorAt(1, Green);
    p.fillPath(body, shade);
    p.setPen(Qt::white);
    p.setFont(face(15, true));
    p.drawText(QRectF(0, 0, 98, 30), Qt::AlignCenter, QStringLiteral("立即检测"));
    return image;
}

// The program's icon in the menus: the logo's invoice mark on a rounded
// green square, drawn at each size of the icon theme.
QImage icon(int size)
{
    QImage image = canvas(size, size, Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal margin = size / 16.0;
    QPainterPath square;
    square.addRoundedRect(QRectF(margin, margin, size - 2 * margin, size - 2 * margin), size / 6.0, size / 6.0);
    p.fillPath(square, Green);
    const qreal w = size * 0.44, h = w * 41 / 32;
    drawInvoiceMark(p, QRectF((size - w) / 2, (size - h) / 2, w, h), Qt::white, Green);
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    folder.mkpath(QStringLiteral("."));
    const bool ok = logo().save(folder.filePath(QStringLiteral("logo.png"))) &&
        tab(QStringLiteral("扫描录入"), Mark::Scan, false).save(folder.filePath(QStringLiteral("tab_scan_dark.png"))) &&
        tab(QStringLiteral("扫描录入"), Mark::Scan, true)
            .save(folder.filePath(QStringLiteral("tab_scan_bright.png"))) &&
        tab(QStringLiteral("手工录入"), Mark::Keyboard, false)
            .save(folder.filePath(QStringLiteral("tab_manual_dark.png"))) &&
        tab(QStringLiteral("手工录入"), Mark::Keyboard, true)
            .save(folder.filePath(QStringLiteral("tab_manual_bright.png"))) &&
        checkButton().save(folder.filePath(QStringLiteral("button_check.png")));
    bool iconsOk = folder.mkpath(QStringLiteral("icons"));
    for (const int size : IconSizes)
        iconsOk = iconsOk && icon(size).save(folder.filePath(QStringLiteral("icons/%1.png").arg(size)));
    return ok && iconsOk ? 0 : 1;
}
