#pragma once
#include <QColor>
#include <QFont>
#include <QString>

class PlainButton;
class QLabel;
class QWidget;

// The desk's labels, links and panels, each named for the tests that find it.
namespace DeskWidgets {

QLabel* label(QWidget* parent, const char* name, const QString& text, const QFont& font, const QColor& colour,
    Qt::Alignment alignment);
// A link in the desk's face at a pixel height, underlined, in a link colour.
PlainButton* link(QWidget* parent, const char* name, const QString& text, const QColor& colour,
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
// A panel filled with its colour.
QWidget* panel(QWidget* parent, const char* name, const QColor& colour);
// The counter "已记录 n 张" for an entry panel's top left, its number's label in `number`.
QWidget* counter(
    QWidget* panel, QLabel** number, const char* numberName, const char* captionName, const char* unitName);

}  // namespace DeskWidgets
