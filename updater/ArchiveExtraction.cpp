/*
 * Unpacks an update archive into a folder in three passes: listEntries checks names and types,
 * checkSizes checks the declared sizes against the limits and the free space, and only then are
 * folders and files written. An archive refused by the first two passes therefore leaves the
 * folder untouched. The declared size noted in each Entry is used again while writing, where the
 * real data must not exceed it. Archive errors are turned into UpdaterError on the way.
 */
#include "updater/ArchiveExtraction.h"

#include "updater/UpdaterError.h"
#include "zip/ZipFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStorageInfo>

#include <sys/stat.h>

namespace {

struct Entry {
    qint64 index;
    QString relativePath;  // '/'-separated, below the target folder
    bool folder;
    bool executable;
    qint64 size;  // as the archive declares it
};

// The entry's path below the target folder, or an empty text when it would
// leave it (absolute, drive-qualified or stepping up with "..").
QString safeRelativePath(QString name)
{
    // Backslashes are converted first, so that a name such as "a\..\b" is split into parts and
    // checked like one with slashes.
    name.replace(u'\\', u'/');
    if (name.startsWith(u'/') || (name.size() >= 2 && name[1] == u':'))
        return QString();
    QStringList kept;
    for (const QString& part : name.split(u'/', Qt::SkipEmptyParts)) {
        // Any step up is refused, even one that would stay inside, as in "a/../b"; "." and empty
        // parts are merely dropped.
        if (part == QLatin1String(".."))
            return QString();
        if (part != QLatin1String("."))
            kept << part;
    }
    return kept.join(u'/');
}

// Reads and checks every entry; nothing is written here.
QList<Entry> listEntries(const Zip::ZipFile& archive)
{
    QList<Entry> entries;
    const qint64 count = archive.count();
    for (qint64 index = 0; index < count; ++index) {
        const QString name = archive.entry(index).name;
        const QString relative = safeRelativePath(name);
        // A name with nothing left, such as "./", is refused here too, so no entry can stand for
        // the target folder itself.
        if (relative.isEmpty())
            throw UpdaterError(QStringLiteral("entry '%1' would land outside the folder").arg(name));
        const auto mode = static_cast<mode_t>(archive.entry(index).unixMode);
        const mode_t type = mode & S_IFMT;
        const bool folderName = name.endsWith(u'/') || name.endsWith(u'\\');
        // A type of 0 means the archive records none, and the entry then counts as a file unless
        // its name ends in a slash. Links must be refused because a later entry could be written
        // through one to a place outside the folder.
        if (type != 0 && type != S_IFREG && type != S_IFDIR)
            throw UpdaterError(QStringLiteral("entry '%1' is a link or a special file").arg(name));
        // The size stays 0 until checkSizes fills it in, so that pass has to run before writeEntry
        // compares against it.
        entries.append({index, relative, folderName || type == S_IFDIR, (mode & 0111) != 0, 0});
    }
    return entries;
}

// Sets each entry's declared size and refuses what the limits do not allow.
void checkSizes(
    const Zip::ZipFile& archive, QList<Entry>& entries, const QString& folderPath, const ExtractionLimits& limits)
{
    qint64 total = 0;
    for (Entry& entry : entries) {
        const Zip::ZipEntry declared = archive.entry(entry.index);
        if (declared.size < 0 || declared.compressedSize < 0)
            throw UpdaterError(QStringLiteral("entry '%1' has no size").arg(entry.relativePath));
        if (declared.size > limits.maxEntryBytes)
            throw UpdaterError(
                QStringLiteral("entry '%1' is larger than %2 bytes").arg(entry.relativePath).arg(limits.maxEntryBytes));
        entry.size = declared.size;
        // Small entries up to the floor are exempt, since short repetitive files can reach high
        // ratios harmlessly. A compressed size of 0 counts as 1. With a maxRatio of 100, 1000
        // compressed bytes may declare up to 100000.
        if (entry.size > limits.ratioFloorBytes &&
            entry.size > limits.maxRatio * qMax<qint64>(declared.compressedSize, 1))
            throw UpdaterError(QStringLiteral("entry '%1' is compressed more than %2 : 1")
                                   .arg(entry.relativePath)
                                   .arg(limits.maxRatio));
        total += entry.size;
        if (total > limits.maxTotalBytes)
            throw UpdaterError(QStringLiteral("the archive unpacks to more than %1 bytes").arg(limits.maxTotalBytes));
    }
    const QStorageInfo storage(folderPath);
    // The margin is kept free on top of the archive's total. When the volume cannot be determined,
    // this check is skipped.
    if (storage.isValid() && total > storage.bytesAvailable() - limits.freeSpaceMarginBytes)
        throw UpdaterError(QStringLiteral("the archive unpacks to %1 bytes; %2 has %3 bytes free")
                               .arg(total)
                               .arg(QDir::toNativeSeparators(folderPath))
                               .arg(storage.bytesAvailable()));
}

// The entry opened for reading; null when it cannot be.
std::unique_ptr<Zip::EntryStream> openEntry(const Zip::ZipFile& archive, qint64 index)
{
    try {
        return archive.open(index);
    } catch (const Zip::ZipError&) {
        // Null lets writeEntry report the failure together with the entry's path.
        return nullptr;
    }
}

void writeEntry(const Zip::ZipFile& archive, const Entry& entry, const QString& target)
{
    const std::unique_ptr<Zip::EntryStream> source = openEntry(archive, entry.index);
    QFile file(target);
    if (!source || !QDir().mkpath(QFileInfo(target).path()) || !file.open(QIODevice::WriteOnly))
        throw UpdaterError(QStringLiteral("cannot write '%1'").arg(entry.relativePath));
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    qint64 written = 0;
    for (;;) {
        const qint64 got = source->read(chunk.data(), chunk.size());
        if (got < 0)
            throw UpdaterError(QStringLiteral("cannot extract '%1'").arg(entry.relativePath));
        if (got == 0)
            break;
        written += got;
        // Tested before the write, so the file never receives bytes beyond the size that the
        // limits were checked with.
        if (written > entry.size)
            throw UpdaterError(QStringLiteral("entry '%1' grows past its declared size").arg(entry.relativePath));
        if (file.write(chunk.constData(), got) != got)
            throw UpdaterError(QStringLiteral("cannot write '%1': %2").arg(entry.relativePath, file.errorString()));
    }
    // One execute bit in the archive is enough to set all three: mode 0744 makes the file
    // executable for owner, group and others. Other permissions are not taken over.
    if (entry.executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

}  // namespace

ExtractionLimits ExtractionLimits::ForPackagesUpTo(qint64 maxPackageBytes)
{
    ExtractionLimits limits;
    // The limits grow to four times the package size but never fall below the defaults.
    limits.maxEntryBytes = qMax(limits.maxEntryBytes, 4 * maxPackageBytes);
    limits.maxTotalBytes = qMax(limits.maxTotalBytes, 4 * maxPackageBytes);
    return limits;
}

void ExtractArchive(const QString& archivePath, const QString& folderPath, const ExtractionLimits& limits)
{
    // The lambda lets the archive be const while an error on opening it is still translated.
    const Zip::ZipFile archive = [&archivePath] {
        try {
            return Zip::ZipFile(archivePath);
        } catch (const Zip::ZipError& error) {
            throw UpdaterError(error.detail());
        }
    }();
    QList<Entry> entries = listEntries(archive);
    checkSizes(archive, entries, folderPath, limits);
    const QDir folder(folderPath);
    // Entries are written in archive order, so of two files with the same path the later one
    // replaces the earlier.
    for (const Entry& entry : entries) {
        const QString target = folder.filePath(entry.relativePath);
        if (!entry.folder)
            writeEntry(archive, entry, target);
        else if (!QDir().mkpath(target))
            throw UpdaterError(QStringLiteral("cannot create '%1'").arg(entry.relativePath));
    }
}
