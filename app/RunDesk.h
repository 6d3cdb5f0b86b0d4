#pragma once
#include "base/ProgramPlaces.h"

#include <memory>

struct ProgramContext;
class DeskWindow;
namespace DeskInstance {
class Server;
}

// The desk's whole life from start to end; always 0.
int RunDesk(int argc, char** argv);

// The steps after the single-instance claim, inside the exception guard: the
// update hand-off (never where the package manager updates the programs), the
// start-up check and the desk window's message loop.
// The instance, when given, answers its requests once the window is shown.
void RunStartupSequence(const ProgramPlaces& places, DeskInstance::Server* instance = nullptr);

// The desk window of the company, its reimbursers loaded and the start-up
// duties done; not shown yet. Throws FileError when bxr.txt cannot be read.
std::unique_ptr<DeskWindow> CreateDeskWindow(const ProgramContext& context);
