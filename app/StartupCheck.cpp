#include "app/StartupCheck.h"

#include "app/LegacyStartup.h"
#include "base/CompanySettings.h"
#include "store/CompanyFolder.h"
#include "store/StoreError.h"

std::optional<ProgramContext> StartupCheck(const ProgramPlaces& places, QString* explanation)
{
    QString failure;
    QString refusal;
    std::optional<ProgramContext> company = ReadCompanySettings(places, &failure, &refusal);
    if (!company) {
        const ProgramContext program {places, QString(), {}};
        program.log(failure);
        if (!refusal.isEmpty())
            program.log(refusal);
        if (explanation)
            *explanation = refusal;
        return std::nullopt;
    }
    const ProgramContext& context = *company;
    // An older installation's database becomes the embedded store's file, or
    // comes over onto the server once the company's schema is there.
    if (!context.store.onServer())
        MigrateLegacyAtStartup(context);
    if (ProvisionCompanyFolder(context, &failure)) {
        if (context.store.onServer())
            MigrateLegacyAtStartup(context);
        return context;
    }
    // A server that cannot be reached, or refuses the company, is named.
    if (context.store.onServer())
        throw StoreError(failure);
    return std::nullopt;
}
