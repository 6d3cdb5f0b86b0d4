#include "base/CompanySettings.h"

#include "base/Codec.h"
#include "base/Settings.h"
#include "base/platform/TrustedFolder.h"

namespace {
constexpr qsizetype kMinimumTaxNumberBytes = 15;
}

QString AcceptedTaxNumber(const QString& configured)
{
    const QString cut = configured.section(u'.', 0, 0);
    // A byte config.ini holds that is no text was read as U+FFFD: it would
    // count as that character's four bytes and name the company folder.
    if (cut.contains(QChar::ReplacementCharacter))
        return {};
    return Codec::byteLength(cut) < kMinimumTaxNumberBytes ? QString() : cut;
}

namespace {

QString exposedPassword(const IniFile& config)
{
    if (config.read(Settings::DatabaseSection, Settings::DatabasePasswordKey, QString()).isEmpty()
        || !AnyoneMayRead(config.path()))
        return {};
    return QStringLiteral("配置文件 %1 存有数据库密码（DatabasePassword），却可被任何用户读取：请让其他用户无权读取它（chmod o-rwx）")
        .arg(config.path());
}

}  // namespace

std::optional<ProgramContext> ReadCompanySettings(const ProgramPlaces& places, QString* failure)
{
    ProgramContext context{places, QString(), {}};
    const QString configured = context.config().read(Settings::BasicSection, Settings::TaxNumberKey, QString());
    context.taxNumber = AcceptedTaxNumber(configured);
    QString settingsError;
    if (context.taxNumber.isEmpty())
        settingsError = QStringLiteral("读取失败，税号为空或税号不符合规则");
    else
        context.store = ReadStoreSettings(context.config(), &settingsError);
    if (settingsError.isEmpty())
        settingsError = exposedPassword(context.config());
    if (settingsError.isEmpty())
        return context;
    if (failure)
        *failure = settingsError;
    return std::nullopt;
}
