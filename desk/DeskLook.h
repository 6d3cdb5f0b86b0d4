#pragma once
#include <QColor>
#include <QFont>

// Colours and fonts of the desk's windows.
namespace DeskLook {

inline const QColor WindowColour(98, 163, 6);
inline const QColor DarkShadow(105, 105, 105);  // the 3-D dark shadow colour
inline const QColor Red(255, 0, 0);
inline const QColor MenuHighlight(51, 153, 255);  // the link "报销记录"
inline const QColor Highlight(0, 120, 215);  // the links "点击添加"

// The desk's type face ("Microsoft YaHei", else a CJK sans-serif) at a pixel height.
QFont font(int pixelSize, bool bold = false, bool underline = false);

}  // namespace DeskLook
