#pragma once
#include <QString>
#include <QStringList>

// Appends one time-stamped line to the day's file in <baseFolder>/log. A line
// that cannot be written is lost; the caller never notices.
void WriteLog(const QString& baseFolder, const QString& message);
// The same for many lines at once, with one time stamp and the file opened once.
void WriteLogLines(const QString& baseFolder, const QStringList& messages);
