#pragma once
#include <cstddef>
#include <cstdint>

// One entry point per parser that reads outside input: each takes any bytes,
// returns 0, and lets nothing but the parser's own error type end it quietly.
// libFuzzer harnesses (FPHX_FUZZ) and the replay test call the same functions.

// The bytes as an .xls file, read by the workbook reader.
int FuzzXlsReader(const uint8_t* data, size_t size);
// The bytes as an .xlsx file (a ZIP of XML parts), read by the workbook reader.
int FuzzXlsxReader(const uint8_t* data, size_t size);
// The bytes as config.ini: read, one key written, and the key read back.
int FuzzIniFile(const uint8_t* data, size_t size);
// The bytes, as UTF-8, as a scanner's comma text.
int FuzzCommaText(const uint8_t* data, size_t size);
// The bytes as the update service's reply.
int FuzzUpdateReply(const uint8_t* data, size_t size);
// The bytes as an OFD invoice (a ZIP of XML parts): its code's images and its data.
int FuzzOfdReader(const uint8_t* data, size_t size);
