/*
 * Moves an unpacked package from the temporary folder into the program folder. InstallFromTemp
 * lists the top level once with ListFolder and hands the entries to an Installer, which copies
 * recursively and gathers failures instead of stopping at one. A top-level folder can pass through
 * two steps: its direct files are moved first, then, if its name qualifies, what is left of it is
 * copied as a whole. Emptied folders go last, because rmdir removes a folder only when nothing is
 * left in it.
 */
#include "updater/Installation.h"

#include "base/Codec.h"
#include "base/ProgramContext.h"
#include "update/FileReplacement.h"
#include "update/UpdateError.h"
#include "updater/platform/ProgramFileInUse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool isDots(const QString& name)
{
    return name == QLatin1String(".") || name == QLatin1String("..");
}

// A link to a folder does not count as a folder, so the recursive copy never walks through a link.
bool isFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

// Copies files and folders out of temp/ and remembers what failed.
class Installer {
public:
    explicit Installer(const QString& temp) : temp_(temp) { }

    // Copies the file, or the folder with everything in it, into targetFolder; true when all of it went in.
    bool copyInto(const QString& source, const QString& targetFolder)
    {
        const QString target = targetFolder + u'/' + QFileInfo(source).fileName();
        if (!isFolder(source))
            return replace(source, target);
        bool complete = QDir().mkpath(target);
        QStringList names;
        ListFolder(source, QStringLiteral("*.*"), names);
        // The recursive call stands left of && so that it still runs after an earlier sibling has
        // failed.
        for (const QString& name : names)
            if (!isDots(name))
                complete = copyInto(source + u'/' + name, target) && complete;
        return complete;
    }

    // Copies a top-level folder's entries into the program folder's folder of the same name.
    void installFolderContent(const QString& prog, const QString& folderName)
    {
        const QString target = prog + u'/' + folderName;
        if (!isFolder(target))
            QDir().mkpath(target);
        QStringList names;
        ListFolder(temp_ + folderName, QStringLiteral("*.*"), names);
        for (const QString& name : names) {
            if (isDots(name))
                continue;
            const QString source = temp_ + folderName + u'/' + name;
            if (copyInto(source, target) && !isFolder(source))
                QFile::remove(source);
        }
    }

    // A file that failed in installFolderContent can fail again when its folder is copied as a
    // whole, so failed_ may hold the same path twice.
    QStringList failed() const
    {
        QStringList unique = failed_;
        unique.removeDuplicates();
        unique.sort();
        return unique;
    }

private:
    // A target in use and an UpdateError both lead to the entry in failed_; false tells the caller
    // to keep the source.
    bool replace(const QString& source, const QString& target)
    {
        try {
            if (!ProgramFileInUse(target)) {
                ReplaceFile(source, target);
                return true;
            }
        } catch (const UpdateError&) {
        }
        failed_ << QDir(temp_).relativeFilePath(source);
        return false;
    }

    QString temp_;
    QStringList failed_;
};

}  // namespace

void ListFolder(const QString& folder, const QString& mask, QStringList& names)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return;
    // QDir takes "*.*" literally and would match only names with a dot, leaving out program files
    // such as "Fphx".
    const QString pattern = mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
    names += dir.entryList({pattern}, QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Unsorted);
}

QStringList InstallFromTemp(const QString& temp, const QString& prog, const QString& deskFileName)
{
    Installer installer(temp);
    QStringList names;
    ListFolder(temp, QStringLiteral("*.*"), names);
    for (const QString& name : names) {
        if (isDots(name))
            continue;
        const QString source = temp + name;
        if (isFolder(source))
            installer.installFolderContent(prog, name);
        const bool longEnough = Codec::byteLength(name) > 4 || name == deskFileName;
        if (longEnough && !name.contains(UpdaterFileName)) {
            if (installer.copyInto(source, prog) && !isFolder(source))
                QFile::remove(source);
        }
    }
    for (const QString& name : names)
        if (!isDots(name) && isFolder(temp + name))
            QDir().rmdir(temp + name);
    QDir().rmdir(temp);
    return installer.failed();
}
