#pragma once
#include "base/ProgramContext.h"

#include <QString>

#include <vector>

// The engine's own floor for one scan, below every layer of the program: the
// statements the desk runs for a recording (the insert of a new invoice, in
// a transaction whose commit is asked about on a server, and the count),
// prepared once through the engine's C API (SQLite's, libpq's) on the
// company's database and run for invoices numbered from `first` on, in
// milliseconds each. Empty when the database cannot be opened.
std::vector<double> RawScanFloorSamples(
    const ProgramContext& context, const QString& payloadPattern, int first, int count);
