#pragma once
#include "base/ProgramPlaces.h"

#include <filesystem>

// A data folder shared by the operators of a group carries the set-group-ID
// bit (the package's installation sets it): what is created in it belongs to
// that group. There the files and folders this process creates are made
// writable by the group too, so that every operator can go on writing a
// company folder, its database and the log that another one began; in a
// packaged installation nobody else gets any access to them. Elsewhere the
// process keeps its file mode mask.
void ShareNewFilesWithFolderGroup(const ProgramPlaces& places);

// The permissions a file this process creates gets: all read and write bits
// (and the execute bits of an executable) less the file mode mask.
std::filesystem::perms NewFilePermissions(bool executable);
