#pragma once
#include <QString>

// Appends one time-stamped line to the day's file in <baseFolder>/log. A line
// that cannot be written is lost; the caller never notices.
void WriteLog(const QString& baseFolder, const QString& message);
