#include "desk/DeskTabBar.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int TabWidth = 115;
constexpr int TabHeight = 61;
constexpr int TabGap = 4;
}  // namespace

DeskTabBar::DeskTabBar(QWidget* parent) : QTabBar(parent)
{
    setObjectName(QStringLiteral("modeTabs"));
    setDrawBase(false);
    setExpanding(false);
    setUsesScrollButtons(false);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    addTab(tr("扫描录入"));
    addTab(tr("手工录入"));
    pictures_[ScanTab] = {
        QPixmap(QStringLiteral(":/desk/tab_scan_dark.png")), QPixmap(QStringLiteral(":/desk/tab_scan_bright.png"))};
    pictures_[ManualTab] = {
        QPixmap(QStringLiteral(":/desk/tab_manual_dark.png")), QPixmap(QStringLiteral(":/desk/tab_manual_bright.png"))};
    setFixedSize(2 * TabWidth + TabGap, TabHeight);
}

QSize DeskTabBar::tabSizeHint(int index) const
{
    return {index == ScanTab ? TabWidth + TabGap : TabWidth, TabHeight};
}

void DeskTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int index = 0; index < count(); ++index) {
        const Pictures& pictures = pictures_[size_t(index)];
        painter.drawPixmap(index * (TabWidth + TabGap), 0, index == currentIndex() ? pictures.bright : pictures.dark);
    }
}

// The mode changes by a click on the other mode's tab only.
void DeskTabBar::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

// A hand over the tab that can be clicked.
void DeskTabBar::mouseMoveEvent(QMouseEvent* event)
{
    const int index = tabAt(event->position().toPoint());
    setCursor(index >= 0 && index != currentIndex() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QTabBar::mouseMoveEvent(event);
}
