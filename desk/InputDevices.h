#pragma once
#include <QString>
#include <QStringList>

// The input devices of the machine, read from sysfs, for the scanner hint.

// Where Linux lists its input devices.
inline const QString SysfsInputRoot = QStringLiteral("/sys/class/input");

// Two entries per keyboard or other device with keys, mice left out, in the
// order of their numbers: the device's number as "%08x", then its description.
QStringList ListInputDevices(const QString& root = SysfsInputRoot);

// "HID Keyboard Device" for a USB keyboard, otherwise the device's own name;
// empty when the device folder holds no name.
QString DeviceDescription(const QString& deviceFolder);

// The text that marks a scanner (or any USB keyboard) as attached.
inline const QString ScannerDescription = QStringLiteral("HID Keyboard Device");
