#include "desk/ManualEntry.h"

#include "base/Codec.h"
#include "desk/InvoiceRecording.h"

namespace ManualEntry {

bool AcceptsTypedCharacter(QChar c)
{
    return c.unicode() == 8 || (c >= u'0' && c <= u'9');
}

QString CheckSubmission(const QString& code, const QString& number, const QString& reimburser)
{
    // A fully digital invoice has no code.
    const bool fullyDigital = code.isEmpty() && IsFullyDigitalNumber(number);
    if (code.isEmpty() && !fullyDigital)
        return QStringLiteral("请输入发票代码！");
    const qsizetype codeLength = Codec::byteLength(code);
    if (!fullyDigital && (codeLength > 12 || codeLength < 10))
        return QStringLiteral("请输入正确的发票代码！");
    if (number.isEmpty())
        return QStringLiteral("请输入发票号码！");
    const qsizetype numberLength = Codec::byteLength(number);
    if (numberLength != 8 && numberLength != 20)
        return QStringLiteral("请输入正确的发票号码！");
    if (reimburser.isEmpty())
        return QStringLiteral("请选择报销人！");
    return QString();
}

QString InvoiceDateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

}  // namespace ManualEntry
