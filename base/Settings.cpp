#include "base/Settings.h"

namespace Settings {

QString TakeUpdateUrl(const IniFile& config)
{
    const QString url = config.read(ServerSection, UpdateUrlKey, UpdateUrlNotSet);
    if (url == UpdateUrlNotSet || url.isEmpty()) {
        config.write(ServerSection, UpdateUrlKey, DefaultUpdateUrl);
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
