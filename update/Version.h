#pragma once
#include "update/UpdateError.h"

#include <QString>

// True when the offered version is newer than the local one. Versions read
// as "M.m.p...": the major number is the first character, the minor the third,
// the patch everything from the fifth on. Parts are converted only when the
// comparison reaches them, the local one first; a part that cannot be
// converted (empty or not a decimal integer) throws UpdateError. An empty
// local version is always older.
bool IsNewerVersion(const QString& local, const QString& offered);
