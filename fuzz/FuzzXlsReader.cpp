#include "fuzz/FuzzEntryPoints.h"
#include "xls/XlsReader.h"

int FuzzXlsReader(const uint8_t* data, size_t size)
{
    try {
        Xls::readFirstSheetFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const Xls::XlsError&) {
        // a refused workbook is the expected outcome of most inputs
    }
    return 0;
}
