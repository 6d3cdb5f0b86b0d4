#pragma once
#include <QString>

// True while a running process executes the program file at path, so that
// it cannot be overwritten yet.
bool ProgramFileInUse(const QString& path);
