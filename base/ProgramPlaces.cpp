/*
 * Decides where an installation's files are: beside the programs, or where the layout file puts
 * them. FindProgramPlaces accepts a layout only when its three paths are well formed and its
 * program path matches the folder it was found in.
 */
#include "base/ProgramPlaces.h"

#include "base/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString LayoutSection = QStringLiteral("Layout");

bool isAbsoluteClean(const QString& path)
{
    // Refuses "/" alone, a trailing slash and any "." or ".." part; a key missing from the layout
    // file reads as empty and fails here too.
    return path.startsWith(u'/') && QDir::cleanPath(path) == path && path.size() > 1;
}

}  // namespace

ProgramPlaces ProgramPlaces::besidePrograms(const QString& programFolder)
{
    const QString config = programFolder + QStringLiteral("/config.ini");
    return {programFolder, config, programFolder, config, false};
}

ProgramPlaces FindProgramPlaces(const QString& programFolder, QString* failure)
{
    const QString layoutPath = programFolder + u'/' + LayoutFileName;
    if (!QFileInfo(layoutPath).isFile())
        return ProgramPlaces::besidePrograms(programFolder);
    const IniFile layout(layoutPath);
    const QString programs = layout.read(LayoutSection, QStringLiteral("Programs"), QString());
    const QString settings = layout.read(LayoutSection, QStringLiteral("Settings"), QString());
    const QString data = layout.read(LayoutSection, QStringLiteral("Data"), QString());
    const bool fits = isAbsoluteClean(programs) && isAbsoluteClean(settings) && isAbsoluteClean(data) &&
        programFolder.endsWith(programs);
    if (!fits) {
        if (failure)
            *failure = QStringLiteral("安装说明 %1 与程序所在的文件夹不符").arg(layoutPath);
        return ProgramPlaces::besidePrograms(programFolder);
    }
    // What precedes the layout's program path is the root: programs in /mnt/x/usr/lib/p with
    // Programs=/usr/lib/p give /mnt/x, so Data=/var/lib/p becomes /mnt/x/var/lib/p. The personal
    // settings stay outside that root.
    const QString root = programFolder.chopped(programs.size());
    return {programFolder, root + settings, root + data, PersonalFolder() + QStringLiteral("/config.ini"), true};
}

QString PersonalFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/fphx");
}
