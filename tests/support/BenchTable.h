#pragma once
#include <QString>

#include <vector>

struct ProgramContext;

// Benchmarks' helpers: a company table of a given size, and percentiles.
namespace BenchTable {

// Appends `rows` reimbursements in one transaction to the company database of
// the context: codes "0440019001" + 2 digits, numbers of 8 digits,
// 报销时间 spread back over the last `days` days, a few reimbursers.
void Fill(const ProgramContext& context, int rows, int days = 365);

// Kilobytes of a field of /proc/self/status (VmRSS, VmHWM); 0 when unknown.
long StatusKilobytes(const char* field);
// Lets the peak resident size (VmHWM) start again from the current one.
void ResetPeakMemory();

// The q-th quantile (0..1) of the samples, in the samples' unit.
double Quantile(std::vector<double> samples, double q);

}  // namespace BenchTable
