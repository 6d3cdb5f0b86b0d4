#pragma once

// The desk's whole life from start to end; always 0.
int RunDesk(int argc, char** argv);
