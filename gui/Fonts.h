#pragma once
#include <QStringList>

// The type faces of every window, in order of preference: the Chinese
// desk's own, then a CJK sans-serif, then the default sans-serif.
inline QStringList WindowFontFamilies()
{
    return {QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("sans-serif")};
}
