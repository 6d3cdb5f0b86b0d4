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

// The value on the label's line: what follows the label and its colon, up to
// a wide gap or the line's end.
QString valueAfter(const QString& text, qsizetype from, const QRegularExpression& label)
{
    static const QRegularExpression value(QStringLiteral("^[ \\t\\x{3000}]*[:：]?[ \\t\\x{3000}]*([^\\s:：]+)"));
    const QRegularExpressionMatch found = label.match(text, from);
    if (!found.hasMatch())
        return {};
    const QRegularExpressionMatch match = value.match(text.mid(found.capturedEnd(), 200));
    return match.hasMatch() ? match.captured(1) : QString();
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

FileBuyer BuyerInText(const QString& text)
{
    static const QRegularExpression buyerLabel(QStringLiteral("购\\s*买\\s*方"));
    static const QRegularExpression nameLabel(QStringLiteral("名[ \\t\\x{3000}]*称"));
    static const QRegularExpression numberLabel(QStringLiteral("纳税人识别号"));
    static const QRegularExpression taxNumber(QStringLiteral("^[0-9A-Za-z]{15,20}$"));
    // A PDF's text may carry the Kangxi radical forms (⽅, ⼈) of the characters
    // its fonts draw, and full-width colons and digits: NFKC makes them plain.
    const QString plain = text.normalized(QString::NormalizationForm_KC);
    const QRegularExpressionMatch buyer = buyerLabel.match(plain);
    if (!buyer.hasMatch())
        return {};
    const qsizetype from = buyer.capturedEnd();
    QString number = valueAfter(plain, from, numberLabel);
    if (!taxNumber.match(number).hasMatch())
        number.clear();
    return {valueAfter(plain, from, nameLabel), number};
}
