#pragma once
#include <QString>
#include <QStringList>

// Splits a scanner payload into fields by the comma-text rule: blanks and
// control characters around fields are skipped and end an unquoted field, a
// field in double quotes keeps its commas and blanks (a doubled quote stands
// for one), consecutive commas give empty fields and a comma that ends the
// text gives one more empty field.
QStringList SplitCommaText(const QString& text);
