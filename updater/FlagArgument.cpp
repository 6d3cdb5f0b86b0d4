/*
 * Turns the flag text into an int through ParseDecimalInteger; an empty result becomes an
 * UpdaterError quoting the text.
 */
#include "updater/FlagArgument.h"

#include "base/DecimalInteger.h"
#include "updater/UpdaterError.h"

int ConvertFlag(const QString& text)
{
    const std::optional<int> value = ParseDecimalInteger(text);
    if (!value)
        throw UpdaterError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return *value;
}
