#pragma once
#include <QString>
#include <QStringList>

// Appends one time-stamped line to the day's file in <dataFolder>/log. A line
// that cannot be written is lost; the caller never notices.
//
// The file is opened without following a link and created 0660 (less the
// file mode mask). A day's file that is a link, no regular file or a hard
// link is never written: its lines go to the same day's file in the person's
// own log folder, which begins with a line saying why, and standard error
// says so once.
void WriteLog(const QString& dataFolder, const QString& message);
// The same for many lines at once, with one time stamp and the file opened once.
void WriteLogLines(const QString& dataFolder, const QStringList& messages);

// A message as one log line: control characters (line breaks too) shown as
// \xNN, line and paragraph separators and direction marks as \uNNNN, so that
// outside text (a scan, a file or cell, a name) can neither end the line nor
// disguise it.
QString EscapeLogText(const QString& message);

// Where the person's own log lines go: $XDG_STATE_HOME/fphx/log, by default
// ~/.local/state/fphx/log.
QString PersonalLogFolder();
