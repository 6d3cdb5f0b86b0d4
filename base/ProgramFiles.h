#pragma once
#include <QString>
#include <QStringList>

// The folder of the running program file, without a trailing separator.
QString GetProgramFolder();

// Appends the names of the normal files in the folder matching the wildcard
// mask (letter case ignored); folders and hidden files are left out.
void ListFiles(const QString& folder, const QString& mask, QStringList& names);

// Copies a file, a wildcard pattern of files, or a whole folder into a folder
// (an existing folder, or a path ending in a separator) or onto a file path,
// overwriting and creating missing folders. 0 on success, an error code
// otherwise, -1 when the copy raised an exception.
int SilentCopy(const QString& source, const QString& destination);
