#pragma once
#include <QString>

#include <memory>

struct ProgramContext;
class TMainForm;

// The desk's whole life from start to end; always 0.
int RunDesk(int argc, char** argv);

// The steps after the single-instance test, inside the exception guard: the
// update hand-off, the start-up check and the main window's message loop.
void RunStartupSequence(const QString& programFolder);

// The main window of the company, created with its start-up duties done.
std::unique_ptr<TMainForm> CreateDeskWindow(const ProgramContext& context);
