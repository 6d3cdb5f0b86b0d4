#pragma once

struct ProgramContext;

// Duties of the main window's creation once the reimbursers are loaded: the
// update settings written (updateUrl default, Version back) and an updater
// left in temp/ put in place; none where the package manager updates the
// programs.
void PerformStartupDuties(const ProgramContext& context);
