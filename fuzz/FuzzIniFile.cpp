/*
 * Puts the input bytes on disk as an INI file, reads two values from it, then writes a third and
 * reads it back. A write that reports success but does not come back unchanged aborts the process,
 * which the fuzzer records as a crash.
 */
#include "base/IniFile.h"
#include "fuzz/FuzzEntryPoints.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

int FuzzIniFile(const uint8_t* data, size_t size)
{
    // Static, so one temporary folder serves every run of the process and each run truncates the
    // same file.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    {
        // The inner scope closes the file, and so flushes it, before ini is built from the path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const IniFile ini(path);
    ini.read(QStringLiteral("基本信息"), QStringLiteral("税号"), QString());
    ini.read(QStringLiteral("SERVER"), QStringLiteral("updateUrl"), QString());
    // What the program writes it reads back, whatever the file held before.
    const QString version = QStringLiteral("1.0.2版");
    if (ini.write(QStringLiteral("版本信息"), QStringLiteral("Version"), version) &&
        ini.read(QStringLiteral("版本信息"), QStringLiteral("Version"), QString()) != version)
        std::abort();
    return 0;
}
