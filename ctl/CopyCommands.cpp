#include "ctl/CopyCommands.h"

void addCopyCommands(CLI::App&, ControlRun&, int&)
{
}
