#include "fuzz/FuzzEntryPoints.h"
#include "xls/XlsReader.h"
#include "xls/XlsxReader.h"

namespace {

template <typename Reader>
int readRefusingQuietly(Reader read, const uint8_t* data, size_t size)
{
    try {
        read(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), Xls::ReadLimits{});
    } catch (const Xls::XlsError&) {
        // a refused workbook is the expected outcome of most inputs
    }
    return 0;
}

}  // namespace

int FuzzXlsReader(const uint8_t* data, size_t size) { return readRefusingQuietly(Xls::readXlsSheets, data, size); }

int FuzzXlsxReader(const uint8_t* data, size_t size) { return readRefusingQuietly(Xls::readXlsxSheets, data, size); }
