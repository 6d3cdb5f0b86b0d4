#include "base/platform/SharedFolder.h"

#include <QFile>

#include <sys/stat.h>

void ShareNewFilesWithFolderGroup(const QString& programFolder)
{
    struct stat folder {};
    if (stat(QFile::encodeName(programFolder).constData(), &folder) != 0 || !(folder.st_mode & S_ISGID))
        return;
    const mode_t mask = umask(0);
    umask(mask & ~mode_t(S_IRWXG));
}
