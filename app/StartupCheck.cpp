#include "app/StartupCheck.h"

#include "app/LegacyStartup.h"
#include "base/Codec.h"
#include "base/Settings.h"
#include "store/CompanyFolder.h"
#include "store/StoreError.h"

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

std::optional<ProgramContext> StartupCheck(const QString& programFolder)
{
    ProgramContext context{programFolder, QString(), {}};
    const QString configured = context.config().read(Settings::BasicSection, Settings::TaxNumberKey, QString());
    context.taxNumber = AcceptedTaxNumber(configured);
    if (context.taxNumber.isEmpty()) {
        context.log(QStringLiteral("读取失败，税号为空或税号不符合规则"));
        return std::nullopt;
    }
    QString settingsError;
    context.store = ReadStoreSettings(context.config(), &settingsError);
    if (!settingsError.isEmpty()) {
        context.log(settingsError);
        return std::nullopt;
    }
    // An older installation's database comes over into the embedded store only.
    if (!context.store.onServer())
        MigrateLegacyAtStartup(context);
    QString failure;
    if (ProvisionCompanyFolder(context, &failure))
        return context;
    // A server that cannot be reached, or refuses the company, is named.
    if (context.store.onServer())
        throw StoreError(failure);
    return std::nullopt;
}
