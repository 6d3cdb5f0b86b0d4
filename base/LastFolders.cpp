/*
 * Keeps one folder per dialog purpose in a section of the settings: the remember functions write
 * it and folder() reads it back, checking the disk each time.
 */
#include "base/LastFolders.h"

#include <QDir>
#include <QFileInfo>

namespace LastFolders {

QString folder(const IniFile& config, const QString& purpose)
{
    const QString remembered = config.read(Section, purpose, QString());
    if (remembered.isEmpty() || !QFileInfo(remembered).isDir())
        return QString();
    return remembered;
}

QString proposedPath(const IniFile& config, const QString& purpose, const QString& fileName)
{
    const QString remembered = folder(config, purpose);
    return remembered.isEmpty() ? fileName : QDir(remembered).filePath(fileName);
}

void rememberFile(const IniFile& config, const QString& purpose, const QString& chosenFile)
{
    if (!chosenFile.isEmpty())
        rememberFolder(config, purpose, QFileInfo(chosenFile).absolutePath());
}

void rememberFolder(const IniFile& config, const QString& purpose, const QString& chosenFolder)
{
    if (chosenFolder.isEmpty())
        return;
    // Absolute and cleaned, so that two spellings of one folder give the same text and the
    // comparison below can skip the write: /a/b/../c is stored as /a/c.
    const QString path = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(chosenFolder).absoluteFilePath()));
    if (path == config.read(Section, purpose, QString()))
        return;
    // The folder of the settings file may not exist yet.
    QDir().mkpath(QFileInfo(config.path()).path());
    config.write(Section, purpose, path);
}

}  // namespace LastFolders
