#include "ctl/CheckCommand.h"
#include "ctl/ControlProgram.h"
#include "ctl/CopyCommands.h"
#include "ctl/ImportCommand.h"
#include "ctl/QueryCommands.h"

int main(int argc, char** argv)
{
    return RunControl(argc, argv, {addQueryCommands, addImportCommand, addCheckCommand, addCopyCommands});
}
