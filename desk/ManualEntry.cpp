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
    const QString wrongCode = QCoreApplication::translate("ManualEntry", "请输入正确的发票代码！");
    if (codeDigits.isEmpty() && !fullyDigital)
        return QCoreApplication::translate("ManualEntry", "请输入发票代码！");
    // The code is told before the number, as the form shows them.
    if (!fullyDigital && !IsInvoiceCode(codeDigits))
        return wrongCode;
    if (numberDigits.isEmpty())
        return QCoreApplication::translate("ManualEntry", "请输入发票号码！");
    const KeyCheck key = CheckInvoiceKey(code, number);
    if (!key.key)
        return key.failed == KeyField::Code ? wrongCode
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
