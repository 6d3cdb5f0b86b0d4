#include "ctl/ImportCommand.h"

void addImportCommand(CLI::App&, ControlRun&, int&)
{
}
