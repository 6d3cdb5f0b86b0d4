#pragma once

struct ProgramContext;

// Carries the company folder's older database (fpbx.mdb) into a new fpbx.db
// when it has none yet, with a progress window for large files, and tells the
// operator and the log how many rows came over. A failed migration is logged
// and thrown on as LegacyError: start-up stops.
void MigrateLegacyAtStartup(const ProgramContext& context);
