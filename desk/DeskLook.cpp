#include "desk/DeskLook.h"

#include "gui/Fonts.h"

namespace DeskLook {

QFont font(int pixelSize, bool bold, bool underline)
{
    QFont f;
    f.setFamilies(WindowFontFamilies());
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setUnderline(underline);
    return f;
}

}  // namespace DeskLook
