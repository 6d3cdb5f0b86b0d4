#include "desk/DeskLook.h"

#include <QStringList>

namespace DeskLook {

QFont font(int pixelSize, bool bold, bool underline)
{
    QFont f;
    f.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("sans-serif")});
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setUnderline(underline);
    return f;
}

}  // namespace DeskLook
