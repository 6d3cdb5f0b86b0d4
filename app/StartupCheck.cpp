#include "app/StartupCheck.h"

#include "app/Codec.h"
#include "app/Log.h"
#include "app/ProcessValues.h"
#include "app/ProgramFiles.h"
#include "app/Settings.h"
#include "store/CompanyFolder.h"

namespace {
constexpr qsizetype kMinimumTaxNumberBytes = 15;
}

QString AcceptedTaxNumber(const QString& configured)
{
    const QString cut = configured.section(u'.', 0, 0);
    return Codec::byteLength(cut) < kMinimumTaxNumberBytes ? QString() : cut;
}

bool StartupCheck()
{
    ProgramFolder = GetProgramFolder();
    const QString configured =
        Settings::ConfigFile().read(Settings::BasicSection, Settings::TaxNumberKey, QString());
    const QString accepted = AcceptedTaxNumber(configured);
    if (accepted.isEmpty()) {
        WriteLog(ProgramFolder, QStringLiteral("读取失败，税号为空或税号不符合规则"));
        return false;
    }
    TaxNumber = accepted;
    return ProvisionCompanyFolder();
}
