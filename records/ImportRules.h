#pragma once
#include <QString>

// The checks a workbook row passes before it is stored. Each returns empty
// text when the value is fine, else the reason in words the operator can act
// on ("开票金额 12.345 不是精确到分的金额").
namespace ImportRules {

// 发票代码 or 发票号码 (named by heading). A number cell holds at most 15
// significant digits and no leading zero: a key that shows either loss is
// refused with how to fix it.
QString keyProblem(const QString& heading, const QString& text);

// 开票金额: empty, or a decimal number of at most two decimals below 10^16.
QString amountProblem(const QString& text);

// A text column whose value is longer than the database keeps.
QString lengthProblem(const QString& heading, const QString& text);

}  // namespace ImportRules
