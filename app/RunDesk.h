#pragma once
#include <QString>

#include <memory>

struct ProgramContext;
class DeskWindow;

// The desk's whole life from start to end; always 0.
int RunDesk(int argc, char** argv);

// The steps after the single-instance test, inside the exception guard: the
// update hand-off, the start-up check and the main window's message loop.
void RunStartupSequence(const QString& programFolder);

// The desk window of the company, its reimbursers loaded and the start-up
// duties done; not shown yet. Throws FileError when bxr.txt cannot be read.
std::unique_ptr<DeskWindow> CreateDeskWindow(const ProgramContext& context);
