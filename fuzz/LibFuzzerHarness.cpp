// libFuzzer's entry, handed to the parser's entry point named by FUZZ_ENTRY.
#include "fuzz/FuzzEntryPoints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_ENTRY(data, size);
}
