#include "desk/PlainButton.h"

#include <QPainter>
#include <QStyle>

PlainButton::PlainButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

PlainButton::PlainButton(const QPixmap& picture, QWidget* parent) : QPushButton(parent), picture_(picture)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(picture.deviceIndependentSize().toSize());
}

void PlainButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!picture_.isNull()) {
        painter.drawPixmap(0, 0, picture_);
        return;
    }
    style()->drawItemText(&painter, rect(), int(alignment_), palette(), isEnabled(), text(), QPalette::WindowText);
}
