#include "updater/Installation.h"

#include "base/Codec.h"
#include "base/ProgramFiles.h"
#include "base/ProgramContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool isDots(const QString& name)
{
    return name == QLatin1String(".") || name == QLatin1String("..");
}

bool isFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

// Copies a top-level folder's entries into the program folder's folder of the same name.
void installFolderContent(const QString& temp, const QString& prog, const QString& folderName)
{
    const QString target = prog + u'/' + folderName;
    if (!isFolder(target))
        QDir().mkpath(target);
    QStringList names;
    ListFolder(temp + folderName, QStringLiteral("*.*"), names);
    for (const QString& name : names) {
        if (isDots(name))
            continue;
        const QString source = temp + folderName + u'/' + name;
        if (SilentCopy(source, target + u'/') == 0 && !isFolder(source))
            QFile::remove(source);
    }
}

}  // namespace

void ListFolder(const QString& folder, const QString& mask, QStringList& names)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return;
    const QString pattern = mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
    names += dir.entryList({pattern}, QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Unsorted);
}

void InstallFromTemp(const QString& temp, const QString& prog, const QString& deskFileName)
{
    QStringList names;
    ListFolder(temp, QStringLiteral("*.*"), names);
    for (const QString& name : names) {
        if (isDots(name))
            continue;
        const QString source = temp + name;
        if (isFolder(source))
            installFolderContent(temp, prog, name);
        const bool longEnough = Codec::byteLength(name) > 4 || name == deskFileName;
        if (longEnough && !name.contains(UpdaterFileName)) {
            if (SilentCopy(source, prog) == 0 && !isFolder(source))
                QFile::remove(source);
        }
    }
    for (const QString& name : names)
        if (!isDots(name) && isFolder(temp + name))
            QDir().rmdir(temp + name);
    QDir().rmdir(temp);
}
