#pragma once
#include <cstddef>
#include <cstdint>

// One entry point per parser that reads outside input: each takes any bytes,
// returns 0, and lets nothing but the parser's own error type end it quietly.
// libFuzzer harnesses (FPHX_FUZZ) and the replay test call the same functions.

// The bytes as an .xls file, read whole and row by row.
int FuzzXlsReader(const uint8_t* data, size_t size);
// The bytes as an .xlsx file (a ZIP of XML parts), read whole and row by row.
int FuzzXlsxReader(const uint8_t* data, size_t size);
// The bytes as one XML part of an .xlsx package, fed straight to its reader
// (no ZIP around it, so no checksum stands in the way): the workbook part,
// a relationships part, the shared texts, the styles, a worksheet.
int FuzzXlsxWorkbookPart(const uint8_t* data, size_t size);
int FuzzXlsxRelationships(const uint8_t* data, size_t size);
int FuzzXlsxSharedStrings(const uint8_t* data, size_t size);
int FuzzXlsxStyles(const uint8_t* data, size_t size);
int FuzzXlsxSheet(const uint8_t* data, size_t size);
// The bytes as config.ini: read, one key written, and the key read back.
int FuzzIniFile(const uint8_t* data, size_t size);
// The bytes, as UTF-8, as a scanner's comma text.
int FuzzCommaText(const uint8_t* data, size_t size);
// The bytes as the update service's reply.
int FuzzUpdateReply(const uint8_t* data, size_t size);
// The bytes as an OFD invoice (a ZIP of XML parts): its code's images and its data.
int FuzzOfdReader(const uint8_t* data, size_t size);
// The bytes as one part of a small OFD invoice whose other parts are sound,
// packed into a ZIP whose checksums are made for them, so no checksum stands
// in the way: OFD.xml, the document, the first page, the document's resources,
// the attachment original_invoice.xml, the custom tags' file.
int FuzzOfdRoot(const uint8_t* data, size_t size);
int FuzzOfdDocument(const uint8_t* data, size_t size);
int FuzzOfdPage(const uint8_t* data, size_t size);
int FuzzOfdResources(const uint8_t* data, size_t size);
int FuzzOfdAttachment(const uint8_t* data, size_t size);
int FuzzOfdTags(const uint8_t* data, size_t size);
