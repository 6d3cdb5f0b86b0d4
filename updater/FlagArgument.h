#pragma once
#include <QString>

// The updater's second argument, the product flag, as an integer: decimal
// digits with an optional sign ("016" is 16). Throws UpdaterError for any
// other text.
int ConvertFlag(const QString& text);
