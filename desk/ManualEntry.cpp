#include "desk/ManualEntry.h"

#include "desk/Reimbursers.h"
#include "invoice/InvoiceKey.h"

#include <QCoreApplication>

namespace ManualEntry {

bool AcceptsTypedCharacter(QChar c)
{
    return c.unicode() == 8 || (c >= u'0' && c <= u'9');
}

QString CheckSubmission(const QString& code, const QString& number, const QString& reimburser)
{
    // Blanks around a pasted key and full-width digits are the key rule's to forgive.
    const QString codeDigits = NormalizedKeyText(code);
    const QString numberDigits = NormalizedKeyText(number);
    // A fully digital invoice has no code.
    const bool fullyDigital = codeDigits.isEmpty() && IsFullyDigitalNumber(numberDigits);
    if (codeDigits.isEmpty() && !fullyDigital)
        return QCoreApplication::translate("ManualEntry", "请输入发票代码！");
    if (!fullyDigital && (codeDigits.size() > 12 || codeDigits.size() < 10))
        return QCoreApplication::translate("ManualEntry", "请输入正确的发票代码！");
    if (numberDigits.isEmpty())
        return QCoreApplication::translate("ManualEntry", "请输入发票号码！");
    if (numberDigits.size() != 8 && numberDigits.size() != 20)
        return QCoreApplication::translate("ManualEntry", "请输入正确的发票号码！");
    const KeyCheck key = CheckInvoiceKey(code, number);
    if (!key.key)
        return key.problem.startsWith(QStringLiteral("发票代码"))
            ? QCoreApplication::translate("ManualEntry", "请输入正确的发票代码！")
            : QCoreApplication::translate("ManualEntry", "请输入正确的发票号码！");
    if (reimburser.isEmpty())
        return Reimbursers::noneChosenText();
    return QString();
}

QString InvoiceDateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

}  // namespace ManualEntry
