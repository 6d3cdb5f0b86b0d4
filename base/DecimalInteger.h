#pragma once
#include <QString>

#include <optional>

// The value of a text that is a decimal integer in the range of int: digits
// with an optional sign and nothing else ("016" is 16; " 1", "1.0", "" are
// not). The one strict integer parser of the program.
std::optional<int> ParseDecimalInteger(const QString& text);
