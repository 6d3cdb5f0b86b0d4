#pragma once
#include <QString>

// Opens a log file for appending, creating it with mode 0660 (less the file
// mode mask). A link is never followed; a file that is no regular file, or
// that has another name too (a hard link), is not written either: then -1,
// with the reason in `refusal`. -1 with `refusal` empty when the file cannot
// be opened at all.
int OpenLogFile(const QString& path, QString* refusal);
