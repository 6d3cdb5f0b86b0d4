#include "update/Version.h"

#include <QRegularExpression>

namespace {

qint64 convertPart(const QString& part)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const qint64 value = part.toLongLong(&ok, 10);
    if (!decimal.match(part).hasMatch() || !ok || value > std::numeric_limits<int>::max()
        || value < std::numeric_limits<int>::min())
        throw VersionConversionError("'" + part.toStdString() + "' is not a valid integer value");
    return value;
}

// Compares one part: 1 newer, -1 older, 0 equal.
int comparePart(const QString& local, const QString& offered)
{
    const qint64 localValue = convertPart(local);
    const qint64 offeredValue = convertPart(offered);
    return offeredValue > localValue ? 1 : offeredValue < localValue ? -1 : 0;
}

}  // namespace

bool IsNewerVersion(const QString& local, const QString& offered)
{
    if (local.isEmpty())
        return true;
    if (int major = comparePart(local.mid(0, 1), offered.mid(0, 1)))
        return major > 0;
    if (int minor = comparePart(local.mid(2, 1), offered.mid(2, 1)))
        return minor > 0;
    return comparePart(local.mid(4), offered.mid(4)) > 0;
}
