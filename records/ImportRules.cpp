/*
 * Judges single workbook values and words the reason for refusing one. The functions share no
 * state and can be called in any order. They work on the text itself and never convert it to a
 * number, so no check can be distorted by rounding.
 */
#include "records/ImportRules.h"

#include "store/ReimbursementColumns.h"

#include <QRegularExpression>

namespace ImportRules {
namespace {

// The most significant digits a workbook's number cell keeps.
constexpr int NumberCellDigits = 15;
// The longest text a column of 发票报销 takes.
constexpr int MaxTextLength = 50;
// Amounts stay below 10^16.
constexpr int MaxAmountDigits = 16;

// Only the ASCII digits count, and empty text is not a number.
bool allDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// What a number cell of more than 15 digits reads as: 15 digits, then zeros.
bool lostTrailingDigits(const QString& digits)
{
    if (digits.size() <= NumberCellDigits)
        return false;
    // "12345678901234500000" has 20 digits and only zeros after the 15th, so it counts as cut.
    for (qsizetype i = NumberCellDigits; i < digits.size(); ++i) {
        if (digits[i] != u'0')
            return false;
    }
    return true;
}

}  // namespace

QString keyProblem(const QString& heading, const QString& text)
{
    const QString digits = text.trimmed();
    // A key with other characters, or an empty one, passes unjudged, as it cannot have lost digits
    // in a number cell.
    if (!allDigits(digits))
        return {};
    if (lostTrailingDigits(digits)) {
        return QStringLiteral("%1 %2 只剩前 15 位数字，后面的数字已丢失（数字单元格最多保存 15 位）。"
                              "请把%1列设为文本格式，重新填入完整的%1后再导入。")
            .arg(heading, digits);
    }
    // "012345678901" arrives as "12345678901", 11 digits instead of 12; likewise 10 become 9.
    // Other lengths pass.
    if (heading == ReimbursementColumns::InvoiceCode && (digits.size() == 9 || digits.size() == 11)) {
        return QStringLiteral("%1 %2 只有 %3 位，开头的 0 已丢失（发票代码是 10 位或 12 位，数字单元格不保存开头的 0）。"
                              "请把%1列设为文本格式，填入完整的%1后再导入。")
            .arg(heading, digits)
            .arg(digits.size());
    }
    return {};
}

QString amountProblem(const QString& text)
{
    const QString amount = text.trimmed();
    if (amount.isEmpty())
        return {};
    // Takes an optional minus and needs a digit on both sides of the point, so ".5", "1,234" and
    // "1e5" are refused.
    static const QRegularExpression decimal(QStringLiteral("^-?(\\d+)(?:\\.(\\d+))?$"));
    const QRegularExpressionMatch match = decimal.match(amount);
    if (!match.hasMatch())
        return QStringLiteral("开票金额“%1”不是数字").arg(text);
    // Zeros at the end do not count as decimals: 12.300 leaves "3" and passes, 12.345 keeps three
    // digits and is refused.
    QString fraction = match.captured(2);
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    if (fraction.size() > 2)
        return QStringLiteral("开票金额 %1 不是精确到分的金额").arg(amount);
    // Leading zeros do not use up the 16 digits; one digit is kept, so "000" becomes "0".
    QString whole = match.captured(1);
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    if (whole.size() > MaxAmountDigits)
        return QStringLiteral("开票金额 %1 超出可保存的范围").arg(amount);
    return {};
}

// Counts the text untrimmed, in UTF-16 units: 50 pass, 51 are refused.
QString lengthProblem(const QString& heading, const QString& text)
{
    if (text.size() <= MaxTextLength)
        return {};
    return QStringLiteral("%1“%2”超过 %3 个字符").arg(heading, text).arg(MaxTextLength);
}

}  // namespace ImportRules
