#include "base/Codec.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace Codec {

namespace {
const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// Characters of Chinese text beyond ASCII: ideographs, CJK and fullwidth
// punctuation, and the general punctuation Chinese text uses (quotes, dashes).
bool isChineseTextCharacter(char32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
        (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF5E) || (c >= 0xFFE0 && c <= 0xFFE6) ||
        (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E);
}

bool isUtf8(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);  // the decoding runs when the result becomes a QString
    return !utf8.hasError();
}

// The characters of the UTF-8 reading that are neither ASCII nor Chinese text.
int unusualInUtf8Reading(const QString& text)
{
    int count = 0;
    for (char32_t c : text.toUcs4())
        if (c >= 0x80 && !isChineseTextCharacter(c))
            ++count;
    return count;
}

// The characters of the GB18030 reading that are neither ASCII nor one of
// GB2312's hanzi, punctuation or fullwidth forms; -1 when the bytes are no
// GB18030. GB2312 takes rows A1-F7 with trail bytes A1-FE: its hanzi are
// rows B0-F7, its punctuation row A1 and its fullwidth forms row A3.
int unusualInGb18030Reading(const QByteArray& bytes)
{
    auto inRange = [](uchar b, uchar low, uchar high) { return b >= low && b <= high; };
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    int count = 0;
    for (qsizetype i = 0; i < n;) {
        const uchar lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (!inRange(lead, 0x81, 0xFE) || i + 1 >= n)
            return -1;
        const uchar trail = p[i + 1];
        if (inRange(trail, 0x30, 0x39)) {  // four bytes: characters beyond GBK
            if (i + 3 >= n || !inRange(p[i + 2], 0x81, 0xFE) || !inRange(p[i + 3], 0x30, 0x39))
                return -1;
            ++count;
            i += 4;
            continue;
        }
        if (!inRange(trail, 0x40, 0x7E) && !inRange(trail, 0x80, 0xFE))
            return -1;
        const bool gb2312 = trail >= 0xA1 && (inRange(lead, 0xB0, 0xF7) || lead == 0xA1 || lead == 0xA3);
        if (!gb2312)
            ++count;
        i += 2;
    }
    return count;
}
}  // namespace

QString fromGb18030(const QByteArray& bytes)
{
    // The decoder holds back a sequence cut off at the end, whatever its flags;
    // a line feed after it makes it invalid text, as it is, and is dropped again.
    QStringDecoder decoder("GB18030");
    QString text = decoder.decode(bytes + '\n');
    text.chop(1);
    return text;
}

QByteArray toGb18030(const QString& text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

qsizetype byteLength(const QString& text)
{
    return toGb18030(text).size();
}

Encoding detect(const QByteArray& bytes)
{
    // GB18030 text may begin with the BOM's bytes too (锘 and a character of row BF).
    if (bytes.startsWith(kUtf8Bom) && (isUtf8(bytes.mid(kUtf8Bom.size())) || unusualInGb18030Reading(bytes) < 0))
        return Encoding::Utf8WithBom;
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
    if (ascii)
        return Encoding::Gb18030;
    if (!isUtf8(bytes))
        return Encoding::Gb18030;
    const int utf8Odd = unusualInUtf8Reading(QString::fromUtf8(bytes));
    const int gbOdd = unusualInGb18030Reading(bytes);
    return utf8Odd == 0 || gbOdd < 0 || utf8Odd < gbOdd ? Encoding::Utf8 : Encoding::Gb18030;
}

QString decode(const QByteArray& bytes, Encoding encoding)
{
    if (encoding == Encoding::Gb18030)
        return fromGb18030(bytes);
    const QByteArray body = bytes.startsWith(kUtf8Bom) ? bytes.mid(kUtf8Bom.size()) : bytes;
    return QString::fromUtf8(body);
}

QByteArray encode(const QString& text, Encoding encoding)
{
    return encoding == Encoding::Gb18030 ? toGb18030(text) : text.toUtf8();
}

}  // namespace Codec
