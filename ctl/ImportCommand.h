#pragma once
#include "ctl/ControlCommand.h"

// import: a workbook's rows stored as the records window's import stores them.
void addImportCommand(CLI::App& app, ControlRun& run, int& exitCode);
