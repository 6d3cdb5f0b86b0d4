#include "app/StartupDuties.h"

#include "base/ProgramContext.h"
#include "base/ProgramFiles.h"
#include "base/Settings.h"
#include "update/FileReplacement.h"
#include "update/UpdateError.h"

#include <QFile>

void PerformStartupDuties(const ProgramContext& context)
{
    // A packaged installation's config.ini is the administrator's, and the
    // package manager updates its programs.
    if (context.places.packaged)
        return;
    const IniFile config = context.config();
    Settings::TakeUpdateUrl(config);
    Settings::TakeVersion(config);

    const QString waiting = context.tempFolder() + u'/' + UpdaterFileName;
    if (QFile::exists(waiting)) {
        try {
            ReplaceFile(waiting, context.updaterPath());
            QFile::remove(waiting);  // only once the new updater is in place
        } catch (const UpdateError&) {
        }
    }
}
