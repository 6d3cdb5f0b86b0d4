// Gives the staged program folder a config.ini with a demonstration company,
// unless it has one already.
#include "base/IniFile.h"
#include "base/Settings.h"

#include <QCoreApplication>
#include <QFileInfo>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (QFileInfo::exists(path))
        return 0;
    return IniFile(path).write(Settings::BasicSection, Settings::TaxNumberKey, QStringLiteral("91330100DEMO12345X"))
        ? 0
        : 1;
}
