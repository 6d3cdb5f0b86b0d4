#include "update/CheckUpdate.h"

#include "base/ProgramContext.h"
#include "base/Settings.h"
#include "update/UpdateService.h"
#include "update/Version.h"

bool CheckUpdate(const IniFile& config)
{
    try {
        const QString baseUrl = Settings::TakeUpdateUrl(config);
        if (baseUrl.isEmpty())
            return false;
        const QString server = config.read(Settings::ServerSection, Settings::ServerKey, QString());
        const QString installed = Settings::TakeVersion(config);
        const QByteArray body = PostUpdateRequest(UpdateRequestUrl(baseUrl, ProductFlag, server));
        if (body.isEmpty())
            return false;
        const auto reply = ParseUpdateReply(body);
        if (!reply || reply->code != UpdateReplySuccess)
            return false;
        return IsNewerVersion(installed, reply->version);
    } catch (...) {
        return false;
    }
}
