/*
 * Decodes the bytes as UTF-8, runs SplitCommaText and discards its result.
 */
#include "fuzz/FuzzEntryPoints.h"
#include "invoice/CommaText.h"

int FuzzCommaText(const uint8_t* data, size_t size)
{
    SplitCommaText(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
