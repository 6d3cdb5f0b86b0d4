#pragma once
#include "ctl/ControlCommand.h"

// check: whether the company store is sound.
void addCheckCommand(CLI::App& app, ControlRun& run, int& exitCode);
