/*
 * Checks values as text and never converts an amount to floating point, so digits are counted
 * exactly at any length. Zeros that do not change the amount are stripped before each count.
 */
#include "import/ImportRules.h"

#include <QRegularExpression>

namespace ImportRules {
namespace {

// The longest text a column of 发票报销 takes.
constexpr int MaxTextLength = 50;
// Amounts stay below 10^16.
constexpr int MaxAmountDigits = 16;

}  // namespace

QString amountProblem(const QString& text)
{
    const QString amount = text.trimmed();
    if (amount.isEmpty())
        return {};
    static const QRegularExpression decimal(QStringLiteral("^-?(\\d+)(?:\\.(\\d+))?$"));
    const QRegularExpressionMatch match = decimal.match(amount);
    if (!match.hasMatch())
        return QStringLiteral("开票金额“%1”不是数字").arg(text);
    QString fraction = match.captured(2);
    // 12.500 becomes 12.5 and passes, while 12.345 keeps three decimals and is refused.
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    if (fraction.size() > 2)
        return QStringLiteral("开票金额 %1 不是精确到分的金额").arg(amount);
    QString whole = match.captured(1);
    // 0012 counts as two digits, and 000 keeps its last zero. The minus sign lies outside the
    // captured group and is not counted.
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    if (whole.size() > MaxAmountDigits)
        return QStringLiteral("开票金额 %1 超出可保存的范围").arg(amount);
    return {};
}

QString lengthProblem(const QString& heading, const QString& text)
{
    // Exactly 50 passes; size counts UTF-16 units, so a character outside the basic plane takes
    // two.
    if (text.size() <= MaxTextLength)
        return {};
    return QStringLiteral("%1“%2”超过 %3 个字符").arg(heading, text).arg(MaxTextLength);
}

}  // namespace ImportRules
