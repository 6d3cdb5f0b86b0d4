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
//
// Each file replaces the old one whole (ReplaceFile): a reader sees the old
// or the new file, never a part. A program file that a running process still
// executes is not replaced. Every installed file is deleted from temp/;
// folders and temp/ itself are removed when they end empty. A file that
// cannot be installed stays in temp/ for the next attempt and the walk goes
// on. Returns the paths below temp/ of the files that could not be installed
// (in use, not writable, disk full), each once and sorted; empty when all
// went in.
QStringList InstallFromTemp(const QString& temp, const QString& prog, const QString& deskFileName);
