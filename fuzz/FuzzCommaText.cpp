#include "invoice/CommaText.h"
#include "fuzz/FuzzEntryPoints.h"

int FuzzCommaText(const uint8_t* data, size_t size)
{
    SplitCommaText(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
