#include "base/DisplayWidth.h"

#include <QList>

#include <unicode/uchar.h>

namespace {

int widthOf(char32_t character)
{
    const auto category = u_charType(UChar32(character));
    if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR)
        return 0;
    if (character >= 0x1160 && character <= 0x11FF)  // Hangul medial vowels and final consonants
        return 0;
    const auto eastAsian = u_getIntPropertyValue(UChar32(character), UCHAR_EAST_ASIAN_WIDTH);
    return eastAsian == U_EA_WIDE || eastAsian == U_EA_FULLWIDTH ? 2 : 1;
}

}  // namespace

int DisplayWidth(QStringView text)
{
    int width = 0;
    for (const char32_t character : text.toUcs4())
        width += widthOf(character);
    return width;
}
