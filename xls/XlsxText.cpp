#include "xls/XlsxText.h"

namespace Xls::XlsxText {
namespace {

constexpr qsizetype EscapeLength = 7;  // _xHHHH_

int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// The character of the escape at i, or -1 when none starts there.
int escapeAt(const QString& text, qsizetype i)
{
    if (i + EscapeLength > text.size() || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_')
        return -1;
    int code = 0;
    for (qsizetype j = i + 2; j < i + 6; ++j) {
        const int digit = hexDigit(text[j]);
        if (digit < 0)
            return -1;
        code = code * 16 + digit;
    }
    return code;
}

}  // namespace

QString decoded(const QString& written)
{
    if (!written.contains(QLatin1StringView("_x")))
        return written;
    QString text;
    text.reserve(written.size());
    for (qsizetype i = 0; i < written.size(); ++i) {
        if (const int code = escapeAt(written, i); code >= 0) {
            text += QChar(char16_t(code));
            i += EscapeLength - 1;
        } else {
            text += written[i];
        }
    }
    return text;
}

QString withLiteralEscapesKept(const QString& text)
{
    if (!text.contains(QLatin1StringView("_x")))
        return text;
    QString kept;
    kept.reserve(text.size() + EscapeLength);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (escapeAt(text, i) >= 0)
            kept += QLatin1StringView("_x005F_");
        else
            kept += text[i];
    }
    return kept;
}

}  // namespace Xls::XlsxText
