#pragma once
#include "ctl/ControlCommand.h"

#include <initializer_list>

// fphxctl: parses the command line, lets the chosen command run on the
// program folder's company and returns its exit code. A usage error (an
// unknown command or option, a missing or malformed value) is 2 with CLI11's
// message; an error the command lets through is 1 with "出现异常：" and its
// message on standard error.
int RunControl(int argc, char** argv, std::initializer_list<CommandRegistration> registrations);
