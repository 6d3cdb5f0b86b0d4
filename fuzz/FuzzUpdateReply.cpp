/*
 * Hands the raw bytes to ParseUpdateReply and catches nothing, so an exception of any type reaches
 * the fuzzer.
 */
#include "fuzz/FuzzEntryPoints.h"
#include "update/UpdateService.h"

int FuzzUpdateReply(const uint8_t* data, size_t size)
{
    ParseUpdateReply(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
