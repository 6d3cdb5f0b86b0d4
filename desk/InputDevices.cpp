#include "desk/InputDevices.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

QString readLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readLine()).trimmed();
}

// Whether bit `bit` is set in a sysfs capability mask: hexadecimal words of
// 64 bits separated by blanks, the most significant word first.
bool hasBit(const QString& mask, int bit)
{
    const QStringList words = mask.split(u' ', Qt::SkipEmptyParts);
    const qsizetype index = words.size() - 1 - bit / 64;
    if (index < 0 || index >= words.size())
        return false;
    bool ok = false;
    const quint64 word = words[index].toULongLong(&ok, 16);
    return ok && (word >> (bit % 64)) & 1u;
}

bool hasAnyKey(const QString& keys)
{
    return !keys.split(u' ', Qt::SkipEmptyParts).filter(QRegularExpression(QStringLiteral("[1-9a-fA-F]"))).isEmpty();
}

constexpr int KeyEnter = 28;
constexpr int KeyA = 30;
constexpr int ButtonLeft = 0x110;

bool isKeyboard(const QString& keys)
{
    return hasBit(keys, KeyEnter) && hasBit(keys, KeyA);
}

bool isMouse(const QString& keys)
{
    return hasBit(keys, ButtonLeft);
}

}  // namespace

QString DeviceDescription(const QString& deviceFolder)
{
    const QString keys = readLine(deviceFolder + QStringLiteral("/capabilities/key"));
    const bool usb = readLine(deviceFolder + QStringLiteral("/id/bustype")) == QStringLiteral("0003");
    if (usb && isKeyboard(keys))
        return ScannerDescription;
    return readLine(deviceFolder + QStringLiteral("/name"));
}

QStringList ListInputDevices(const QString& root)
{
    static const QRegularExpression inputName(QStringLiteral("^input(\\d+)$"));
    QList<std::pair<uint, QString>> devices;
    for (const QString& entry : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = inputName.match(entry);
        if (match.hasMatch())
            devices.append({match.captured(1).toUInt(), root + u'/' + entry});
    }
    std::sort(devices.begin(), devices.end());

    QStringList list;
    for (const auto& [number, folder] : devices) {
        const QString keys = readLine(folder + QStringLiteral("/capabilities/key"));
        if (!hasAnyKey(keys) || isMouse(keys))
            continue;
        list.append(QStringLiteral("%1").arg(number, 8, 16, QLatin1Char('0')));
        list.append(DeviceDescription(folder));
    }
    return list;
}
