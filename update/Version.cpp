/*
 * Compares versions by position, part by part, and stops at the first part that differs. Parts are
 * compared as numbers, so 1.2.10 is newer than 1.2.9.
 */
#include "update/Version.h"

#include "base/DecimalInteger.h"

namespace {

int convertPart(const QString& part)
{
    const std::optional<int> value = ParseDecimalInteger(part);
    if (!value)
        throw UpdateError(QStringLiteral("'%1' is not a valid integer value").arg(part));
    return *value;
}

// Compares one part: 1 newer, -1 older, 0 equal.
int comparePart(const QString& local, const QString& offered)
{
    const int localValue = convertPart(local);
    const int offeredValue = convertPart(offered);
    return offeredValue > localValue ? 1 : offeredValue < localValue ? -1 : 0;
}

}  // namespace

bool IsNewerVersion(const QString& local, const QString& offered)
{
    if (local.isEmpty())
        return true;
    // Zero means equal and moves on to the next part. From 1.2.9 to 1.3.0 the minor number
    // decides, and the patch is not converted.
    if (int major = comparePart(local.mid(0, 1), offered.mid(0, 1)))
        return major > 0;
    if (int minor = comparePart(local.mid(2, 1), offered.mid(2, 1)))
        return minor > 0;
    return comparePart(local.mid(4), offered.mid(4)) > 0;
}
