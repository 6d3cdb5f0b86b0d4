/*
 * Checks the installation before the application object exists and settles where Qt loads plug-ins
 * from. PrepareProgramStart comes first; its places are then handed to KeepSystemPlugins.
 */
#include "base/ProgramStart.h"

#include "base/AppError.h"
#include "base/ProgramFiles.h"
#include "base/platform/ExecutablePath.h"
#include "base/platform/TrustedFolder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>

namespace {

void loadSystemPluginsOnly()
{
    qunsetenv("QT_PLUGIN_PATH");
    qunsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
    QCoreApplication::setLibraryPaths({QLibraryInfo::path(QLibraryInfo::PluginsPath)});
}

}  // namespace

ProgramPlaces PrepareProgramStart()
{
    const QString programFolder = GetProgramFolder();
    QString failure;
    const ProgramPlaces places = FindProgramPlaces(programFolder, &failure);
    // Must come before the check of packaged: a layout that doesn't fit returns unpackaged places,
    // which would otherwise skip the folder check below.
    if (!failure.isEmpty())
        throw AppError(failure);
    if (!places.packaged)
        return places;
    const QString changeable =
        PathOthersMayChange(programFolder, {QFileInfo(ExecutablePath()).fileName(), LayoutFileName});
    if (!changeable.isEmpty())
        throw AppError(QStringLiteral("%1 可被 root 以外的用户修改，程序拒绝运行：请让它只归 root 所有、只有 root 可写")
                           .arg(changeable));
    // Done before the application object is made, because Qt loads its platform plug-in while
    // making it.
    loadSystemPluginsOnly();
    return places;
}

void KeepSystemPlugins(const ProgramPlaces& places)
{
    if (places.packaged)
        loadSystemPluginsOnly();
}
