#include "desk/InputDevices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A sysfs input folder of our own: each device with its name, bus and key capabilities.
class TestInputDevices : public QObject {
    Q_OBJECT
private slots:
    void listsKeyboardsAndOtherDevicesButNoMice();
    void usbKeyboardIsHidKeyboardDevice();
    void emptyOrMissingRoot();

private:
    // Keyboard keys: KEY_ENTER (28) and KEY_A (30) in the lowest word.
    static inline const QString KeyboardKeys = QStringLiteral("fffffffffffffffe");
    // A mouse: BTN_LEFT (0x110) in the fifth word.
    static inline const QString MouseKeys = QStringLiteral("1f0000 0 0 0 0");
    // A power button: KEY_POWER (116) in the second word.
    static inline const QString PowerKeys = QStringLiteral("100000 0");

    static void addDevice(
        const QString& root, int number, const QString& name, const QString& bus, const QString& keys);
};

void TestInputDevices::addDevice(
    const QString& root, int number, const QString& name, const QString& bus, const QString& keys)
{
    const QString folder = root + QStringLiteral("/input%1").arg(number);
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/capabilities")));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/id")));
    auto write = [](const QString& path, const QString& text) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write((text + u'\n').toUtf8());
    };
    write(folder + QStringLiteral("/name"), name);
    write(folder + QStringLiteral("/id/bustype"), bus);
    write(folder + QStringLiteral("/capabilities/key"), keys);
}

void TestInputDevices::listsKeyboardsAndOtherDevicesButNoMice()
{
    QTemporaryDir root;
    addDevice(root.path(), 10, QStringLiteral("Logitech USB Optical Mouse"), QStringLiteral("0003"), MouseKeys);
    addDevice(root.path(), 2, QStringLiteral("Power Button"), QStringLiteral("0019"), PowerKeys);
    addDevice(root.path(), 3, QStringLiteral("AT Translated Set 2 keyboard"), QStringLiteral("0011"), KeyboardKeys);
    addDevice(root.path(), 4, QStringLiteral("Lid Switch"), QStringLiteral("0019"), QStringLiteral("0"));
    QCOMPARE(ListInputDevices(root.path()),
        (QStringList {"00000002", "Power Button", "00000003", "AT Translated Set 2 keyboard"}));
}

void TestInputDevices::usbKeyboardIsHidKeyboardDevice()
{
    QTemporaryDir root;
    addDevice(root.path(), 26, QStringLiteral("Honeywell Scanner"), QStringLiteral("0003"), KeyboardKeys);
    QCOMPARE(ListInputDevices(root.path()), (QStringList {"0000001a", ScannerDescription}));
}

void TestInputDevices::emptyOrMissingRoot()
{
    QTemporaryDir root;
    QCOMPARE(ListInputDevices(root.path()), QStringList());
    QCOMPARE(ListInputDevices(root.filePath(QStringLiteral("missing"))), QStringList());
}

QTEST_GUILESS_MAIN(TestInputDevices)
#include "tst_inputdevices.moc"
