#include "updater/platform/ProgramFileInUse.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool ProgramFileInUse(const QString& path)
{
    // Opening for writing, without truncating, is refused with ETXTBSY while
    // the file is being executed.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == ETXTBSY;
}
