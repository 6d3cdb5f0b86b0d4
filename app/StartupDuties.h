#pragma once

struct ProgramContext;

// Duties of the main window's creation once the reimbursers are loaded: the
// update settings written (updateUrl default, Version back) and an updater
// left in temp/ put in place.
void PerformStartupDuties(const ProgramContext& context);
