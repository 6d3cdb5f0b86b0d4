#include "invoicefiles/InvoiceFileData.h"

#include "invoice/InvoiceKey.h"

#include <QRegularExpression>

namespace {

QString digitsDate(const QString& written)
{
    static const QRegularExpression date(QStringLiteral("^\\s*(\\d{4})\\D{0,2}(\\d{1,2})\\D{0,2}(\\d{1,2})\\D?\\s*$"));
    const QRegularExpressionMatch match = date.match(written);
    if (!match.hasMatch())
        return written.trimmed();
    return match.captured(1) + match.captured(2).rightJustified(2, u'0') + match.captured(3).rightJustified(2, u'0');
}

QString plainAmount(QString written)
{
    static const QRegularExpression noise(QStringLiteral("[\\s¥￥,，]"));
    return written.remove(noise);
}

}  // namespace

InvoiceFields ScanFieldsOf(const InvoiceFileData& data)
{
    const QString code = NormalizedKeyText(data.code);
    const QString number = NormalizedKeyText(data.number);
    const bool fullyDigital = code.isEmpty() && IsFullyDigitalNumber(number);
    return {code, number, plainAmount(fullyDigital ? data.amountWithTax : data.amountWithoutTax),
        digitsDate(data.issueDate), data.checkCode.trimmed()};
}

bool IsOtherCompany(const FileBuyer& buyer, const QString& companyTaxNumber)
{
    const QString number = NormalizedKeyText(buyer.taxNumber).toUpper();
    const QString company = NormalizedKeyText(companyTaxNumber).toUpper();
    return !number.isEmpty() && !company.isEmpty() && number != company;
}
