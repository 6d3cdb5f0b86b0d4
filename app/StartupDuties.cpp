#include "app/StartupDuties.h"

#include "app/ProcessValues.h"
#include "app/ProgramFiles.h"
#include "app/Settings.h"

#include <QFile>

void PerformStartupDuties()
{
    const IniFile config = Settings::ConfigFile();
    Settings::TakeUpdateUrl(config);
    Settings::TakeVersion(config);

    const QString waiting = ProgramFolder + QStringLiteral("/temp/") + UpdaterFileName;
    if (QFile::exists(waiting)) {
        SilentCopy(waiting, ProgramFolder + u'/' + UpdaterFileName);
        QFile::remove(waiting);
    }
}
