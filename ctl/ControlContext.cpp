/*
 * Turns the places of an installation into a loaded company whose store is ready for a command.
 * The settings file is checked and read first, then the store is provisioned, with the check for
 * an older database before or after that step by the kind of store. A failed step throws, so a
 * returned context has passed them all.
 */
#include "ctl/ControlContext.h"

#include "base/AppError.h"
#include "base/CompanySettings.h"
#include "base/platform/SharedFolder.h"
#include "legacy/LegacyMigration.h"
#include "store/CompanyFolder.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFileInfo>

namespace {

// An older installation's history not yet carried over would make every
// answer short of it.
void refuseOlderDatabase(const ProgramContext& context)
{
    if (LegacyHistoryPending(context))
        throw AppError(
            QStringLiteral("公司文件夹 %1 中是旧版本的数据库 fpbx.mdb，尚未迁移：请先启动一次 Fphx 迁移旧数据库")
                .arg(QDir::toNativeSeparators(context.companyFolder())));
}

}  // namespace

ProgramContext LoadControlContext(const ProgramPlaces& places)
{
    if (!QFileInfo(places.settingsPath).isFile())
        throw AppError(QStringLiteral("找不到配置文件 %1").arg(QDir::toNativeSeparators(places.settingsPath)));
    if (!QFileInfo(places.settingsPath).isReadable())
        throw AppError(QStringLiteral("无权读取配置文件 %1：只有组 fphx 的成员可以使用本程序")
                           .arg(QDir::toNativeSeparators(places.settingsPath)));
    // Must come before provisioning, since the modes of the folders and files created there follow
    // this mask.
    ShareNewFilesWithFolderGroup(places);
    QString failure;
    QString explanation;
    const std::optional<ProgramContext> company = ReadCompanySettings(places, &failure, &explanation);
    if (!company)
        throw AppError(explanation.isEmpty() ? failure : failure + QStringLiteral("：") + explanation);
    // On SQLite before provisioning, which would put an empty fpbx.db beside it.
    if (!company->store.onServer())
        refuseOlderDatabase(*company);
    if (!ProvisionCompanyFolder(*company, &failure))
        throw StoreError(failure.isEmpty()
                ? QStringLiteral("无法准备公司数据库 %1").arg(QDir::toNativeSeparators(company->databasePath()))
                : failure);
    // On a server the check follows provisioning, so the schema is already prepared when an older
    // database is refused.
    if (company->store.onServer())
        refuseOlderDatabase(*company);
    // Provisioning can succeed and still leave no file when there is no template.
    if (!company->store.onServer() && !QFileInfo::exists(company->databasePath()))
        throw StoreError(QStringLiteral("数据库文件 %1 不存在，程序文件夹中也没有模板数据库")
                             .arg(QDir::toNativeSeparators(company->databasePath())));
    return *company;
}
