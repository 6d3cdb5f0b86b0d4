/*
 * Sets and reads the file mode mask that decides who may use newly created files.
 */
#include "base/platform/SharedFolder.h"

#include <QFile>

#include <sys/stat.h>

void ShareNewFilesWithFolderGroup(const ProgramPlaces& places)
{
    struct stat folder { };
    if (stat(QFile::encodeName(places.dataFolder).constData(), &folder) != 0 || !(folder.st_mode & S_ISGID))
        return;
    // The mask can be read only by setting it, so it is 0 for a moment.
    const mode_t mask = umask(0);
    // A mask of 0022 becomes 0007 when packaged and 0002 otherwise.
    umask((mask & ~mode_t(S_IRWXG)) | (places.packaged ? mode_t(S_IRWXO) : mode_t(0)));
}

std::filesystem::perms NewFilePermissions(bool executable)
{
    // Read, not set and restored: another thread may be creating a file.
    mode_t mask = S_IWGRP | S_IWOTH;
    // Without a Umask line the mask stays 0022, which gives 0644, or 0755 for an executable.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:"))
                mask = mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
        }
    }
    const mode_t all = executable ? 0777 : 0666;
    return std::filesystem::perms(all & ~mask);
}
