#include "fuzz/FuzzEntryPoints.h"
#include "invoicefiles/OfdInvoice.h"
#include "invoicefiles/OfdPackage.h"

int FuzzOfdReader(const uint8_t* data, size_t size)
{
    try {
        ReadOfdInvoice(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const OfdError&) {
        // a refused package is the expected outcome of most inputs
    }
    return 0;
}
