#include "desk/DeskWidgets.h"

#include "desk/DeskLook.h"
#include "desk/PlainButton.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>

namespace DeskWidgets {

namespace {

void colour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

}  // namespace

QLabel* label(QWidget* parent, const char* name, const QString& text, const QFont& font, const QColor& textColour,
    Qt::Alignment alignment)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(font);
    colour(l, QPalette::WindowText, textColour);
    l->setAlignment(alignment);
    return l;
}

PlainButton* link(
    QWidget* parent, const char* name, const QString& text, const QColor& textColour, Qt::Alignment alignment)
{
    auto* l = new PlainButton(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(DeskLook::font(13, false, true));
    colour(l, QPalette::WindowText, textColour);
    l->setTextAlignment(alignment);
    return l;
}

QWidget* panel(QWidget* parent, const char* name, const QColor& fill)
{
    auto* p = new QWidget(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setAutoFillBackground(true);
    colour(p, QPalette::Window, fill);
    return p;
}

QWidget* counter(QWidget* panel, QLabel** number, const char* numberName, const char* captionName, const char* unitName)
{
    auto* row = new QWidget(panel);
    row->setFixedSize(14 + 230, 4 + 46);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 4, 0, 0);
    layout->setSpacing(6);
    const QString caption = QCoreApplication::translate("DeskWindow", "已记录");
    const QString unit = QCoreApplication::translate("DeskWindow", "张");
    *number =
        label(row, numberName, QStringLiteral("0"), DeskLook::font(32, true), DeskLook::WindowColour, Qt::AlignCenter);
    layout->addWidget(label(row, captionName, caption, DeskLook::font(13), Qt::black, Qt::AlignVCenter));
    layout->addWidget(*number);
    layout->addWidget(label(row, unitName, unit, DeskLook::font(13), Qt::black, Qt::AlignVCenter));
    layout->addStretch(1);
    return row;
}

}  // namespace DeskWidgets
