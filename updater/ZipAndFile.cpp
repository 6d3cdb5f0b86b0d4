/*
 * Extracts a ZIP archive below a folder with libzip, in two passes. listEntries() first turns the
 * whole directory of the archive into a list of checked relative paths and refuses the archive at
 * the first bad entry; only then does Operate() walk that list, creating folders and writing files
 * through writeEntry(). The helpers report failure as false plus a text, which ends up in
 * lastError_.
 */
#include "updater/ZipAndFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <sys/stat.h>
#include <zip.h>

#include <memory>

namespace {

struct Entry {
    zip_uint64_t index;
    QString relativePath;  // '/'-separated, below the target folder
    bool folder;
    bool executable;
};

using Archive = std::unique_ptr<zip_t, decltype(&zip_discard)>;

// The entry's path below the target folder, or an empty text when it would
// leave it (absolute, drive-qualified or stepping up with "..").
QString safeRelativePath(QString name)
{
    // Has to come first: the tests below know only '/', so a name like "a\..\b" would otherwise
    // pass as one harmless part.
    name.replace(u'\\', u'/');
    if (name.startsWith(u'/') || (name.size() >= 2 && name[1] == u':'))
        return QString();
    // Rebuilds the name from its real steps, dropping "." and doubled separators: "./bin//desk"
    // becomes "bin/desk".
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
bool listEntries(zip_t* archive, QList<Entry>& entries, QString& error)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* rawName = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
        const QString name = rawName ? QString::fromUtf8(rawName) : QString();
        const QString relative = safeRelativePath(name);
        // Also met by an entry without a readable name and by one such as "./", of which no step
        // is left.
        if (relative.isEmpty()) {
            error = QStringLiteral("entry '%1' would land outside the folder").arg(name);
            return false;
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(archive, index, 0, &system, &attributes);
        // For entries made on Unix the upper 16 bits are the file mode: 0x81ED0000 gives octal
        // 100755, a regular file with execute bits. For other systems the mode is 0, which passes
        // the type test below and leaves the trailing separator to tell folders from files.
        const mode_t mode = system == ZIP_OPSYS_UNIX ? static_cast<mode_t>(attributes >> 16) : 0;
        const mode_t type = mode & S_IFMT;
        const bool folderName = name.endsWith(u'/') || name.endsWith(u'\\');
        if (type != 0 && type != S_IFREG && type != S_IFDIR) {
            error = QStringLiteral("entry '%1' is a link or a special file").arg(name);
            return false;
        }
        entries.append({index, relative, folderName || type == S_IFDIR, (mode & 0111) != 0});
    }
    return true;
}

bool writeEntry(zip_t* archive, const Entry& entry, const QString& target, QString& error)
{
    // The parent folder is created here because an archive need not list its folders, or may list
    // them after their files. An existing file at the target is truncated on opening.
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> source(zip_fopen_index(archive, entry.index, 0), zip_fclose);
    QFile file(target);
    if (!source || !QDir().mkpath(QFileInfo(target).path()) || !file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write '%1'").arg(entry.relativePath);
        return false;
    }
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const zip_int64_t got = zip_fread(source.get(), chunk.data(), static_cast<zip_uint64_t>(chunk.size()));
        // zip_fread() answers a negative number on an error and 0 at the end of the entry. A write
        // that takes fewer bytes than were read counts as a failure too.
        if (got < 0 || (got > 0 && file.write(chunk.constData(), got) != got)) {
            error = QStringLiteral("cannot extract '%1'").arg(entry.relativePath);
            return false;
        }
        if (got == 0)
            break;
    }
    if (entry.executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    return true;
}

}  // namespace

bool ZipAndFile::Operate(const QString& exportName, const QString& archivePath, const QString& folderPath, bool)
{
    lastError_.clear();
    if (exportName != ExtractExport) {
        lastError_ = QStringLiteral("no operation '%1'").arg(exportName);
        return false;
    }
    int openError = 0;
    // ZIP_CHECKCONS makes opening fail when the archive's headers contradict each other. The
    // deleter is zip_discard, which closes the archive without writing anything back.
    Archive archive(zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &openError),
                    zip_discard);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        lastError_ = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return false;
    }
    QList<Entry> entries;
    if (!listEntries(archive.get(), entries, lastError_))
        return false;
    const QDir folder(folderPath);
    for (const Entry& entry : entries) {
        const QString target = folder.filePath(entry.relativePath);
        // The first failure ends the extraction; entries written before it stay in the folder.
        if (entry.folder ? !QDir().mkpath(target) : !writeEntry(archive.get(), entry, target, lastError_)) {
            // writeEntry() sets its own text but mkpath() gives none, so an empty text here means
            // a folder could not be created.
            if (lastError_.isEmpty())
                lastError_ = QStringLiteral("cannot create '%1'").arg(entry.relativePath);
            return false;
        }
    }
    return true;
}
