#pragma once
#include <QString>

// Text in an .xlsx part: a character XML cannot hold is written _xHHHH_
// (a carriage return as _x000D_), and a literal "_x0041_" keeps its meaning
// by writing its underscore as _x005F_.
namespace Xls::XlsxText {

// The text a cell holds, from the text its part holds.
QString decoded(const QString& written);

// The text to hand a writer that escapes control characters itself: literal
// escapes made literal again.
QString withLiteralEscapesKept(const QString& text);

}  // namespace Xls::XlsxText
