#include "base/Codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Codec {

namespace {
const QByteArray kUtf8Bom("\xEF\xBB\xBF");
}

QString fromGb18030(const QByteArray& bytes)
{
    QStringDecoder decoder("GB18030");
    return decoder.decode(bytes);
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
    if (bytes.startsWith(kUtf8Bom))
        return Encoding::Utf8WithBom;
    bool multiByte = false;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            multiByte = true;
            break;
        }
    }
    if (!multiByte)
        return Encoding::Gb18030;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(bytes);
    (void)decoded;
    return utf8.hasError() ? Encoding::Gb18030 : Encoding::Utf8;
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
