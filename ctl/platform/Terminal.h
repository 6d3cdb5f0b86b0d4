#pragma once
#include <cstdio>

// Whether the stream writes to a terminal (not a file or a pipe).
bool IsTerminal(std::FILE* stream);
