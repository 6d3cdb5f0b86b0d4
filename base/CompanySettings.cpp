#include "base/CompanySettings.h"

#include "base/Settings.h"
#include "base/platform/TrustedFolder.h"

#include <algorithm>

namespace {

// A Chinese taxpayer number: 15, 17, 18 or 20 ASCII letters and digits. It
// names the company's folder and its schema on a server, so no other text
// may: no schema name is ever cut, no folder nested.
bool hasTaxNumberShape(const QString& text)
{
    const qsizetype length = text.size();
    if (length != 15 && length != 17 && length != 18 && length != 20)
        return false;
    return std::all_of(
        text.begin(), text.end(), [](QChar c) { return c.unicode() < 128 && (c.isDigit() || c.isLetter()); });
}

QString exposedPassword(const IniFile& config)
{
    if (config.read(Settings::DatabaseSection, Settings::DatabasePasswordKey, QString()).isEmpty() ||
        !AnyoneMayRead(config.path()))
        return {};
    return QStringLiteral(
        "配置文件 %1 存有数据库密码（DatabasePassword），却可被任何用户读取：请让其他用户无权读取它（chmod o-rwx）")
        .arg(config.path());
}

}  // namespace

QString AcceptedTaxNumber(const QString& configured)
{
    const QString cut = configured.section(u'.', 0, 0);
    return hasTaxNumberShape(cut) ? cut : QString();
}

QString TaxNumberRefusal(const QString& configured)
{
    const QString cut = configured.section(u'.', 0, 0);
    if (cut.isEmpty() || hasTaxNumberShape(cut))
        return {};
    return QStringLiteral("config.ini 中的税号“%1”不是纳税人识别号：应为15、17、18或20位字母和数字").arg(cut);
}

std::optional<ProgramContext> ReadCompanySettings(const ProgramPlaces& places, QString* failure, QString* explanation)
{
    ProgramContext context {places, QString(), {}};
    const QString configured = context.config().read(Settings::BasicSection, Settings::TaxNumberKey, QString());
    context.taxNumber = AcceptedTaxNumber(configured);
    QString settingsError;
    if (context.taxNumber.isEmpty()) {
        settingsError = QStringLiteral("读取失败，税号为空或税号不符合规则");
        if (explanation)
            *explanation = TaxNumberRefusal(configured);
    } else {
        context.store = ReadStoreSettings(context.config(), &settingsError);
    }
    if (settingsError.isEmpty())
        settingsError = exposedPassword(context.config());
    if (settingsError.isEmpty())
        return context;
    if (failure)
        *failure = settingsError;
    return std::nullopt;
}
