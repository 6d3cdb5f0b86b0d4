/*
 * Reads start-up values from config.ini and writes them back, so that the keys stand in the file
 * afterwards.
 */
#include "base/Settings.h"

#include "base/ProgramPlaces.h"

#include <QDir>
#include <QFileInfo>

namespace Settings {

QString TakeUpdateUrl(const IniFile& config)
{
    const QString url = config.read(ServerSection, UpdateUrlKey, UpdateUrlNotSet);
    if (url == UpdateUrlNotSet || url.isEmpty()) {
        const bool packaged = QFileInfo(config.path()).dir().exists(LayoutFileName);
        config.write(ServerSection, UpdateUrlKey, packaged ? QString() : DefaultUpdateUrl);
        // What was just written counts from the next reading on; this run goes without an address.
        return QString();
    }
    return url;
}

QString TakeVersion(const IniFile& config)
{
    const QString version = config.read(VersionSection, VersionKey, DefaultVersion);
    config.write(VersionSection, VersionKey, version);
    return version;
}

}  // namespace Settings
