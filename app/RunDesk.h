#pragma once

// The desk's whole life from start to end; always 0.
int RunDesk(int argc, char** argv);

// The steps after the single-instance test, inside the exception guard: the
// update hand-off, the start-up check and the main window's message loop.
void RunStartupSequence();
