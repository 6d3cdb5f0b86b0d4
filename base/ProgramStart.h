#pragma once
#include "base/ProgramPlaces.h"

// What every program does before it makes its application object: finds the
// places of its installation. A packaged program refuses to run from a folder
// that others than root may change (what it loads would no longer be what the
// package installed), and has Qt load plug-ins from the system's folder only,
// never from a path of the environment. Throws AppError with the text to show.
ProgramPlaces PrepareProgramStart();

// Once the application object exists: Qt's library paths set again, without
// the program folder Qt adds by itself.
void KeepSystemPlugins(const ProgramPlaces& places);
