/*
 * Settings supply the address and the installed version, the service is asked once, and its reply
 * is compared and turned into an UpdateCheck. Each early return hands back the default result,
 * which means nothing newer.
 */
#include "update/CheckUpdate.h"

#include "base/ProgramContext.h"
#include "base/Settings.h"
#include "update/UpdateKey.h"
#include "update/UpdateService.h"
#include "update/Version.h"

UpdateCheck CheckUpdate(const IniFile& config)
{
    UpdateCheck check;
    try {
        const QString baseUrl = Settings::TakeUpdateUrl(config);
        if (baseUrl.isEmpty())
            return check;
        const QString server = config.read(Settings::ServerSection, Settings::ServerKey, QString());
        const QString installed = Settings::TakeVersion(config);
        const QByteArray body = PostUpdateRequest(UpdateRequestUrl(baseUrl, ProductFlag, server));
        if (body.isEmpty())
            return check;
        const auto reply = ParseUpdateReply(body);
        // The order matters: the version is compared only after a success code, because
        // IsNewerVersion throws on an empty or malformed one.
        if (!reply || reply->code != UpdateReplySuccess || !IsNewerVersion(installed, reply->version))
            return check;
        check.newer = true;
        check.offeredVersion = reply->version;
        check.verifiable = IsUsablePublicKey(UpdatePublicKey(config));
        return check;
    } catch (...) {
        // A fresh result drops whatever was already filled in before the exception.
        return UpdateCheck();
    }
}

QString UnverifiableUpdateLogLine(const QString& offeredVersion)
{
    return QStringLiteral("有新版本 %1 可更新，但没有可用的更新公钥（updatePublicKey）校验更新包，本次不更新")
        .arg(offeredVersion);
}
