#include "base/CompanySettings.h"

#include "base/Codec.h"
#include "base/Settings.h"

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

std::optional<ProgramContext> ReadCompanySettings(const QString& programFolder, QString* failure)
{
    ProgramContext context{programFolder, QString(), {}};
    const QString configured = context.config().read(Settings::BasicSection, Settings::TaxNumberKey, QString());
    context.taxNumber = AcceptedTaxNumber(configured);
    QString settingsError;
    if (context.taxNumber.isEmpty())
        settingsError = QStringLiteral("读取失败，税号为空或税号不符合规则");
    else
        context.store = ReadStoreSettings(context.config(), &settingsError);
    if (settingsError.isEmpty())
        return context;
    if (failure)
        *failure = settingsError;
    return std::nullopt;
}
