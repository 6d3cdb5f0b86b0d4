#pragma once
#include <QString>

// A program folder shared by the operators of a group carries the
// set-group-ID bit (the package's installation sets it): what is created in
// it belongs to that group. There the files and folders this process creates
// are made writable by the group too, so that every operator can go on
// writing a company folder, its database and the log that another one began.
// Elsewhere the process keeps its file mode mask.
void ShareNewFilesWithFolderGroup(const QString& programFolder);
