#pragma once
#include "ctl/ControlCommand.h"

// backup, restore and migrate: copies of the company store.
void addCopyCommands(CLI::App& app, ControlRun& run, int& exitCode);
