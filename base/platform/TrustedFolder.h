#pragma once
#include <QString>

// The first of the files and folders a program in the folder is loaded from
// that someone other than root or this process's user could change: the
// folder itself and the given files in it when another owns them or may write
// them, then each folder above it, which others may write only when its
// sticky bit keeps them from renaming what root or this user owns. Empty when
// there is none.
QString PathOthersMayChange(const QString& folder, const QStringList& filesInFolder);

// Whether any user may read the file: it is readable by others and every
// folder above it lets others through.
bool AnyoneMayRead(const QString& path);
