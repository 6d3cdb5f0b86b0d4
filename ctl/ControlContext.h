#pragma once
#include "base/ProgramContext.h"

#include <QString>

// The company of the installation as the desk finds it at start-up: its
// config.ini read the same way and its store provisioned (the company folder
// and fpbx.db from the template, or the company's schema on the server).
// Throws AppError with a message for the administrator when config.ini names
// no usable company or store, or the store cannot be prepared. An older
// installation's fpbx.mdb not yet carried over is refused: only the desk
// carries it over.
ProgramContext LoadControlContext(const ProgramPlaces& places);
