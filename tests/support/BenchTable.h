#pragma once
#include "base/ProgramContext.h"

#include <QString>

#include <optional>
#include <vector>

// Benchmarks' helpers: a company table of a given size, and percentiles.
namespace BenchTable {

// Appends `rows` reimbursements in one transaction to the company database of
// the context: codes "0440019001" + 2 digits, numbers of 8 digits,
// 报销时间 spread back over the last `days` days, a few reimbursers.
void Fill(const ProgramContext& context, int rows, int days = 365);

// The company of the context moved onto the test server FPHX_TEST_PGHOST
// names (its socket folder or host; user and database fphx, as
// scripts/test-postgresql makes them) and provisioned there; nothing, and
// why in failure, when no server is named or provisioning fails.
std::optional<ProgramContext> ServerCompany(ProgramContext context, QString* failure = nullptr);

// Kilobytes of a field of /proc/self/status (VmRSS, VmHWM); 0 when unknown.
long StatusKilobytes(const char* field);
// Lets the peak resident size (VmHWM) start again from the current one.
void ResetPeakMemory();

// The q-th quantile (0..1) of the samples, in the samples' unit.
double Quantile(std::vector<double> samples, double q);

}  // namespace BenchTable
