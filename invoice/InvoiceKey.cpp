#include "invoice/InvoiceKey.h"

#include <tuple>

namespace {

const QString CodeColumn = QStringLiteral("发票代码");
const QString NumberColumn = QStringLiteral("发票号码");

// The most significant digits a workbook's number cell keeps.
constexpr int NumberCellDigits = 15;

bool allDigits(const QString& text)
{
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
    for (qsizetype i = NumberCellDigits; i < digits.size(); ++i) {
        if (digits[i] != u'0')
            return false;
    }
    return true;
}

QString invalid(const QString& column, const QString& written, const QString& why)
{
    return QStringLiteral("%1“%2”无效：%3").arg(column, written, why);
}

// A workbook's number cell drops digits: the key it shows could be another invoice's.
QString numberCellLoss(const QString& column, const QString& written, const QString& digits)
{
    if (lostTrailingDigits(digits)) {
        return invalid(column, written,
            QStringLiteral("只剩前 15 位数字，后面的数字已丢失（数字单元格最多保存 15 位）。"
                           "请把%1列设为文本格式，重新填入完整的%1后再导入")
                .arg(column));
    }
    if (column == CodeColumn && (digits.size() == 9 || digits.size() == 11)) {
        return invalid(column, written,
            QStringLiteral("只有 %1 位，开头的 0 已丢失（发票代码是 10 位或 12 位，数字单元格不保存开头的 0）。"
                           "请把%2列设为文本格式，填入完整的%2后再导入")
                .arg(digits.size())
                .arg(column));
    }
    return {};
}

// The digits of one key text, or why there are none.
QString digitsProblem(const QString& column, const QString& written, const QString& digits)
{
    if (digits.isEmpty())
        return QStringLiteral("%1为空").arg(column);
    if (!allDigits(digits))
        return invalid(column, written, QStringLiteral("只能由数字组成"));
    return {};
}

KeyField fieldOf(const QString& column)
{
    return column == CodeColumn ? KeyField::Code : KeyField::Number;
}

KeyCheck refused(const QString& column, const QString& problem)
{
    return {std::nullopt, problem, fieldOf(column)};
}

KeyCheck shapeProblem(
    const QString& codeWritten, const QString& code, const QString& numberWritten, const QString& number)
{
    if (number.size() != KeyDigits::Number && number.size() != KeyDigits::FullyDigitalNumber)
        return refused(
            NumberColumn, invalid(NumberColumn, numberWritten, QStringLiteral("发票号码是 8 位或 20 位数字")));
    if (code.isEmpty()) {
        if (IsFullyDigitalNumber(number))
            return {};
        return refused(CodeColumn, QStringLiteral("发票代码为空：只有 20 位发票号码的数电票没有发票代码"));
    }
    if (!IsInvoiceCode(code))
        return refused(CodeColumn, invalid(CodeColumn, codeWritten, QStringLiteral("发票代码是 10 至 12 位数字")));
    return {};
}

}  // namespace

QString NormalizedKeyText(const QString& text)
{
    QString normalized = text.trimmed();
    for (QChar& c : normalized) {
        if (c >= u'０' && c <= u'９')
            c = QChar(u'0' + (c.unicode() - u'０'));
    }
    return normalized;
}

bool IsFullyDigitalNumber(const QString& number)
{
    return number.size() == KeyDigits::FullyDigitalNumber && allDigits(number);
}

bool IsInvoiceCode(const QString& code)
{
    return code.size() >= KeyDigits::CodeMin && code.size() <= KeyDigits::CodeMax && allDigits(code);
}

KeyCheck CheckInvoiceKey(const QString& code, const QString& number, KeySource source)
{
    const QString codeDigits = NormalizedKeyText(code);
    QString numberDigits = NormalizedKeyText(number);
    if (QString problem = digitsProblem(NumberColumn, number, numberDigits); !problem.isEmpty())
        return refused(NumberColumn, problem);
    if (!codeDigits.isEmpty()) {
        if (QString problem = digitsProblem(CodeColumn, code, codeDigits); !problem.isEmpty())
            return refused(CodeColumn, problem);
    }
    if (source == KeySource::Workbook) {
        for (const auto& [column, written, digits] :
            {std::tuple {CodeColumn, code, codeDigits}, std::tuple {NumberColumn, number, numberDigits}}) {
            if (QString problem = numberCellLoss(column, written, digits); !problem.isEmpty())
                return refused(column, problem);
        }
        if (numberDigits.size() < KeyDigits::Number)
            numberDigits.prepend(QString(KeyDigits::Number - numberDigits.size(), u'0'));
    }
    if (KeyCheck shape = shapeProblem(code, codeDigits, number, numberDigits); shape.failed != KeyField::None)
        return shape;
    return {InvoiceKey {codeDigits, numberDigits}, QString()};
}
