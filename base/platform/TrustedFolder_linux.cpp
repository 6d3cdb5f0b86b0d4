/*
 * Judges paths by owners and mode bits, walking from a folder up through its parents. The check
 * for changes uses lstat, so a link counts as changeable, while the check for reading uses stat
 * and follows links.
 */
#include "base/platform/TrustedFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Place { Loaded, Above };

bool othersMayChange(const QString& path, Place place)
{
    struct stat info { };
    if (lstat(QFile::encodeName(path).constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return true;
    if (info.st_uid != 0 && info.st_uid != geteuid())
        return true;
    if (!(info.st_mode & (S_IWGRP | S_IWOTH)))
        return false;
    // The sticky bit excuses only a folder above. In the loaded folder itself others could still
    // add a file, so mode 1777 counts as changeable there.
    return place == Place::Loaded || !S_ISDIR(info.st_mode) || !(info.st_mode & S_ISVTX);
}

}  // namespace

QString PathOthersMayChange(const QString& folder, const QStringList& filesInFolder)
{
    for (const QString& name : filesInFolder) {
        const QString path = folder + u'/' + name;
        if (QFileInfo::exists(path) && othersMayChange(path, Place::Loaded))
            return path;
    }
    if (othersMayChange(folder, Place::Loaded))
        return folder;
    QString above = QFileInfo(folder).path();
    // The root is its own parent, which ends the walk: /opt/app leads to /opt, then /, and stops.
    for (QString previous = folder; above != previous; previous = above, above = QFileInfo(above).path()) {
        if (othersMayChange(above, Place::Above))
            return above;
    }
    return {};
}

bool AnyoneMayRead(const QString& path)
{
    struct stat info { };
    if (stat(QFile::encodeName(path).constData(), &info) != 0 || !(info.st_mode & S_IROTH))
        return false;
    QString above = QFileInfo(path).absolutePath();
    for (QString previous; above != previous; previous = above, above = QFileInfo(above).path()) {
        if (stat(QFile::encodeName(above).constData(), &info) != 0 || !(info.st_mode & S_IXOTH))
            return false;
    }
    return true;
}
