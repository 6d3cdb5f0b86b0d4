#pragma once
#include "ctl/ControlCommand.h"

// count, search and export: the stored invoices read as the records window reads them.
void addQueryCommands(CLI::App& app, ControlRun& run, int& exitCode);
