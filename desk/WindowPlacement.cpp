#include "desk/WindowPlacement.h"

#include <algorithm>

QRect PlaceBeside(const QRect& anchor, const QSize& frame, const QSize& minimum, const QRect& area, int gap)
{
    const QRect below(anchor.bottomLeft() + QPoint(0, gap), frame);
    const QRect right(anchor.topRight() + QPoint(gap, 0), frame);
    if (area.contains(below))
        return below;
    if (area.contains(right))
        return right;
    QRect lower = below;
    lower.setBottom(area.bottom());
    if (lower.height() >= minimum.height() && area.contains(lower))
        return lower;
    QRect narrower = right;
    narrower.setRight(area.right());
    if (narrower.width() >= minimum.width() && area.contains(narrower))
        return narrower;
    QRect pushed = below;
    pushed.moveBottom(std::min(pushed.bottom(), area.bottom()));
    pushed.moveRight(std::min(pushed.right(), area.right()));
    pushed.moveLeft(std::max(pushed.left(), area.left()));
    pushed.moveTop(std::max(pushed.top(), area.top()));
    return pushed;
}
