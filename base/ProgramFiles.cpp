/*
 * Finds the program folder, lists files by mask and copies files or folders without asking.
 * SilentCopy expands its source into paths through ListFiles, then copyOne places each one,
 * creates missing folders and gives the copies the access of new files. Errors travel as codes; an
 * exception on the way becomes -1.
 */
#include "base/ProgramFiles.h"

#include "base/platform/ExecutablePath.h"
#include "base/platform/SharedFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

fs::path toPath(const QString& text)
{
    return fs::path(text.toStdU16String());
}

bool hasWildcard(const QString& name)
{
    return name.contains(u'*') || name.contains(u'?');
}

// The files a source names: itself, or the matches of its wildcard name.
QStringList expandSource(const QString& source)
{
    const QFileInfo info(source);
    if (!hasWildcard(info.fileName()))
        return {source};
    QStringList names;
    ListFiles(info.path(), info.fileName(), names);
    QStringList paths;
    for (const QString& name : names)
        paths << QDir(info.path()).filePath(name);
    return paths;
}

// A copy is a new file of this process, as on Windows, where it takes the
// access of the folder it lands in: its mode is the process's, not the
// source's (a template installed read-only for the group becomes a company's
// database the group writes).
void takeNewFilePermissions(const fs::path& source, const fs::path& target)
{
    std::error_code error;
    const auto apply = [&](const fs::path& from, const fs::path& to) {
        // Folders inside a copied tree are passed over here; their mode is left as the copy made
        // it.
        if (!fs::is_regular_file(from, error))
            return;
        // The owner's execute bit is all that is taken over from the source's mode.
        const bool executable = (fs::status(from, error).permissions() & fs::perms::owner_exec) != fs::perms::none;
        fs::permissions(to, NewFilePermissions(executable), error);
    };
    apply(source, target);
    if (!fs::is_directory(source, error))
        return;
    // Each source entry is paired with its copy by its relative path: for source /t/a, the entry
    // /t/a/b/c.db leads to b/c.db below the target.
    for (auto it = fs::recursive_directory_iterator(source, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        apply(it->path(), target / fs::relative(it->path(), source, error));
}

int copyOne(const fs::path& source, const fs::path& destination, bool intoFolder)
{
    std::error_code error;
    fs::path target = destination;
    // Into a folder the source keeps its own name: a folder /t/a copied to an existing /d becomes
    // /d/a.
    if (intoFolder || fs::is_directory(destination, error))
        target /= source.filename();
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), error);
    const auto options = fs::copy_options::overwrite_existing | fs::copy_options::recursive;
    if (fs::is_directory(source, error))
        fs::create_directories(target, error);
    // Results of the preparations above don't count; whether the copy itself succeeds decides.
    error.clear();
    fs::copy(source, target, options, error);
    if (error)
        return error.value() ? error.value() : 1;
    takeNewFilePermissions(source, target);
    return 0;
}

}  // namespace

QString GetProgramFolder()
{
    QString folder = QFileInfo(ExecutablePath()).absolutePath();
    // The length check keeps a lone "/" from becoming an empty text.
    if (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
        folder.chop(1);
    return folder;
}

void ListFiles(const QString& folder, const QString& mask, QStringList& names)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return;
    names += dir.entryList({mask}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

int SilentCopy(const QString& source, const QString& destination)
{
    try {
        const QStringList sources = expandSource(source);
        // A pattern without a match is reported like a missing file.
        if (sources.isEmpty())
            return ENOENT;
        // A wildcard makes the destination a folder even when it matches a single file, so the
        // result doesn't depend on how many files match.
        const bool intoFolder = destination.endsWith(u'/') || destination.endsWith(u'\\') || sources.size() > 1 ||
            hasWildcard(QFileInfo(source).fileName());
        // The first failure ends the loop; files copied before it stay in place.
        for (const QString& path : sources) {
            if (!QFileInfo::exists(path))
                return ENOENT;
            if (int code = copyOne(toPath(path), toPath(destination), intoFolder))
                return code;
        }
        return 0;
    } catch (...) {
        return -1;
    }
}
