#pragma once
#include <QRect>

// Where a window's frame goes beside another's inside the screen's available
// area, all in frame geometry (title bar and borders counted): below the
// anchor, else to its right, else below it made as low as the room there
// (down to `minimum`), else to the right made as narrow as the room there,
// else below and pushed onto the screen.
QRect PlaceBeside(const QRect& anchor, const QSize& frame, const QSize& minimum, const QRect& area, int gap = 8);
