#include "ctl/CheckCommand.h"

void addCheckCommand(CLI::App&, ControlRun&, int&)
{
}
