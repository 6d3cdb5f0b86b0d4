#include "updater/ArchiveExtraction.h"

#include "updater/UpdaterError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStorageInfo>

#include <sys/stat.h>
#include <zip.h>

#include <memory>

namespace {

struct Entry {
    zip_uint64_t index;
    QString relativePath;  // '/'-separated, below the target folder
    bool folder;
    bool executable;
    qint64 size;  // as the archive declares it
};

using Archive = std::unique_ptr<zip_t, decltype(&zip_discard)>;

// The entry's path below the target folder, or an empty text when it would
// leave it (absolute, drive-qualified or stepping up with "..").
QString safeRelativePath(QString name)
{
    name.replace(u'\\', u'/');
    if (name.startsWith(u'/') || (name.size() >= 2 && name[1] == u':'))
        return QString();
    QStringList kept;
    for (const QString& part : name.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return QString();
        if (part != QLatin1String("."))
            kept << part;
    }
    return kept.join(u'/');
}

// Reads and checks every entry; nothing is written here.
QList<Entry> listEntries(zip_t* archive)
{
    QList<Entry> entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* rawName = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
        const QString name = rawName ? QString::fromUtf8(rawName) : QString();
        const QString relative = safeRelativePath(name);
        if (relative.isEmpty())
            throw UpdaterError(QStringLiteral("entry '%1' would land outside the folder").arg(name));
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(archive, index, 0, &system, &attributes);
        const mode_t mode = system == ZIP_OPSYS_UNIX ? static_cast<mode_t>(attributes >> 16) : 0;
        const mode_t type = mode & S_IFMT;
        const bool folderName = name.endsWith(u'/') || name.endsWith(u'\\');
        if (type != 0 && type != S_IFREG && type != S_IFDIR)
            throw UpdaterError(QStringLiteral("entry '%1' is a link or a special file").arg(name));
        entries.append({index, relative, folderName || type == S_IFDIR, (mode & 0111) != 0, 0});
    }
    return entries;
}

// Sets each entry's declared size and refuses what the limits do not allow.
void checkSizes(zip_t* archive, QList<Entry>& entries, const QString& folderPath, const ExtractionLimits& limits)
{
    qint64 total = 0;
    for (Entry& entry : entries) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, entry.index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
            !(stat.valid & ZIP_STAT_COMP_SIZE))
            throw UpdaterError(QStringLiteral("entry '%1' has no size").arg(entry.relativePath));
        if (stat.size > static_cast<zip_uint64_t>(limits.maxEntryBytes))
            throw UpdaterError(
                QStringLiteral("entry '%1' is larger than %2 bytes").arg(entry.relativePath).arg(limits.maxEntryBytes));
        entry.size = static_cast<qint64>(stat.size);
        if (entry.size > limits.ratioFloorBytes &&
            entry.size > limits.maxRatio * static_cast<qint64>(qMax<zip_uint64_t>(stat.comp_size, 1)))
            throw UpdaterError(QStringLiteral("entry '%1' is compressed more than %2 : 1")
                                   .arg(entry.relativePath)
                                   .arg(limits.maxRatio));
        total += entry.size;
        if (total > limits.maxTotalBytes)
            throw UpdaterError(QStringLiteral("the archive unpacks to more than %1 bytes").arg(limits.maxTotalBytes));
    }
    const QStorageInfo storage(folderPath);
    if (storage.isValid() && total > storage.bytesAvailable() - limits.freeSpaceMarginBytes)
        throw UpdaterError(QStringLiteral("the archive unpacks to %1 bytes; %2 has %3 bytes free")
                               .arg(total)
                               .arg(QDir::toNativeSeparators(folderPath))
                               .arg(storage.bytesAvailable()));
}

void writeEntry(zip_t* archive, const Entry& entry, const QString& target)
{
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> source(zip_fopen_index(archive, entry.index, 0), zip_fclose);
    QFile file(target);
    if (!source || !QDir().mkpath(QFileInfo(target).path()) || !file.open(QIODevice::WriteOnly))
        throw UpdaterError(QStringLiteral("cannot write '%1'").arg(entry.relativePath));
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    qint64 written = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(source.get(), chunk.data(), static_cast<zip_uint64_t>(chunk.size()));
        if (got < 0)
            throw UpdaterError(QStringLiteral("cannot extract '%1'").arg(entry.relativePath));
        if (got == 0)
            break;
        written += got;
        if (written > entry.size)
            throw UpdaterError(QStringLiteral("entry '%1' grows past its declared size").arg(entry.relativePath));
        if (file.write(chunk.constData(), got) != got)
            throw UpdaterError(QStringLiteral("cannot write '%1': %2").arg(entry.relativePath, file.errorString()));
    }
    if (entry.executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

}  // namespace

ExtractionLimits ExtractionLimits::ForPackagesUpTo(qint64 maxPackageBytes)
{
    ExtractionLimits limits;
    limits.maxEntryBytes = qMax(limits.maxEntryBytes, 4 * maxPackageBytes);
    limits.maxTotalBytes = qMax(limits.maxTotalBytes, 4 * maxPackageBytes);
    return limits;
}

void ExtractArchive(const QString& archivePath, const QString& folderPath, const ExtractionLimits& limits)
{
    int openError = 0;
    Archive archive(
        zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &openError), zip_discard);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw UpdaterError(text);
    }
    QList<Entry> entries = listEntries(archive.get());
    checkSizes(archive.get(), entries, folderPath, limits);
    const QDir folder(folderPath);
    for (const Entry& entry : entries) {
        const QString target = folder.filePath(entry.relativePath);
        if (!entry.folder)
            writeEntry(archive.get(), entry, target);
        else if (!QDir().mkpath(target))
            throw UpdaterError(QStringLiteral("cannot create '%1'").arg(entry.relativePath));
    }
}
