#pragma once
#include <QString>

// The updater's file name in the program folder.
inline const QString UpdaterFileName = QStringLiteral("Update");

// Duties of the main window's creation once the reimbursers are loaded: the
// update settings written (updateUrl default, Version back) and an updater
// left in temp/ put in place.
void PerformStartupDuties();
