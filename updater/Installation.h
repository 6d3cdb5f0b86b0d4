#pragma once
#include <QString>
#include <QStringList>

// Appends the names of every entry of the folder that matches the mask
// ("*.*" matches every name), files, folders and hidden entries alike, "."
// and ".." included. Nothing when the folder does not exist.
void ListFolder(const QString& folder, const QString& mask, QStringList& names);

// Moves what the package left in the temporary folder (given with its
// trailing separator) into the program folder (given without one), two
// levels deep: files of a top-level folder go into the program folder's
// folder of that name, deeper folders are copied whole and stay behind;
// top-level entries are copied when their name is longer than 4 bytes and
// does not contain the updater's file name, which waits in temp/ for the
// desk. The desk's own program file (deskFileName) is installed whatever
// its length: here program files carry no extension, and "Fphx" is 4 bytes.
// Every copied file is deleted from temp/; folders and temp/ itself are
// removed when they end empty. A failure of one entry is skipped silently.
void InstallFromTemp(const QString& temp, const QString& prog, const QString& deskFileName);
