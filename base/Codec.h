#pragma once
#include <QByteArray>
#include <QString>

// Every conversion between text in memory and bytes on disk goes through here.
// Files of this program are GB18030; a file edited by hand and saved as UTF-8
// is recognised and written back as UTF-8.
namespace Codec {

enum class Encoding { Gb18030, Utf8, Utf8WithBom };

QString fromGb18030(const QByteArray& bytes);
QByteArray toGb18030(const QString& text);

// Length of the text in GB18030 bytes: the measure of every byte-length rule.
qsizetype byteLength(const QString& text);

// How a file's bytes are encoded. A UTF-8 BOM means UTF-8 (unless the bytes
// after it are no UTF-8 but the whole is GB18030). Valid UTF-8 with
// multi-byte sequences means UTF-8 unless its GB18030 reading is the more
// plausible Chinese text: each reading counts its characters that Chinese text
// would not hold (Cyrillic, Greek, kana, box drawing, rare ideographs, private
// use...), and UTF-8 wins when its reading has none or fewer. Anything else,
// plain ASCII included, is GB18030.
Encoding detect(const QByteArray& bytes);

// Decodes bytes in the given encoding (a BOM is dropped).
QString decode(const QByteArray& bytes, Encoding encoding);
// Encodes text in the given encoding, without a BOM.
QByteArray encode(const QString& text, Encoding encoding);

}  // namespace Codec
