/*
 * Opens the file first and judges it afterwards by its descriptor, so the file checked is the very
 * one that will be written.
 */
#include "base/platform/LogFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenLogFile(const QString& path, QString* refusal)
{
    // Non-blocking, so that a FIFO put in the file's place cannot hold the program.
    const int fd = open(QFile::encodeName(path).constData(),
        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0660);
    if (fd < 0) {
        // O_NOFOLLOW turns a link into ELOOP; a FIFO without a reader gives ENXIO.
        if (errno == ELOOP)
            *refusal = QStringLiteral("是一个链接");
        else if (errno == ENXIO)
            *refusal = QStringLiteral("不是普通文件");
        return -1;
    }
    struct stat info { };
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
        *refusal = S_ISREG(info.st_mode) ? QStringLiteral("另有一个名字（硬链接）") : QStringLiteral("不是普通文件");
        close(fd);
        return -1;
    }
    // F_SETFL replaces the status flags: O_NONBLOCK goes, and O_APPEND must be named again to
    // stay.
    fcntl(fd, F_SETFL, O_WRONLY | O_APPEND);
    return fd;
}
