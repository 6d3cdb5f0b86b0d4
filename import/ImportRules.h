#pragma once
#include <QString>

// The checks a workbook row passes before it is stored. Each returns empty
// text when the value is fine, else the reason in words the operator can act
// on ("开票金额 12.345 不是精确到分的金额").
namespace ImportRules {

// 开票金额: empty, or a decimal number of at most two decimals below 10^16.
QString amountProblem(const QString& text);

// A text column whose value is longer than the database keeps.
QString lengthProblem(const QString& heading, const QString& text);

}  // namespace ImportRules
