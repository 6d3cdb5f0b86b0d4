#pragma once
#include <QVariant>

#include <array>

// A row of 发票报销 as it travels between stores: the eight columns in
// CopyColumns' order, each NULL (an invalid QVariant) or text. 开票金额 is
// decimal text exact to the cent, 报销方式 the integer's digits.
using CopiedRow = std::array<QVariant, 8>;
