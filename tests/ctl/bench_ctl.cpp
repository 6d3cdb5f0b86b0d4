// fphxctl over 1,000,000 stored rows, timed as an administrator's script sees
// it: the whole run of the staged program, start-up included. The embedded
// database always; the server too when FPHX_TEST_PGHOST names the socket
// folder of a test cluster (scripts/test-postgresql).
#include "tests/ctl/ControlCompany.h"
#include "tests/support/BenchMain.h"
#include "tests/support/BenchTable.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace {

constexpr int Rows = 1000000;

// A company of the engine holding Rows rows, filled once for every benchmark.
const ControlCompany* filledCompany(benchmark::State& state, const QString& engine)
{
    static std::map<QString, std::unique_ptr<ControlCompany>> companies;
    if (engine == QLatin1String("postgresql") && qEnvironmentVariableIsEmpty("FPHX_TEST_PGHOST")) {
        state.SkipWithError("FPHX_TEST_PGHOST is not set");
        return nullptr;
    }
    std::unique_ptr<ControlCompany>& company = companies[engine];
    if (!company) {
        company = std::make_unique<ControlCompany>(engine);
        BenchTable::Fill(company->context(), Rows);
    }
    return company.get();
}

void timeRuns(benchmark::State& state, const QString& engine, const QStringList& arguments, int expectedExit)
{
    const ControlCompany* company = filledCompany(state, engine);
    if (!company)
        return;
    for (auto _ : state) {
        const ControlResult result = company->run(arguments);
        if (result.exitCode != expectedExit) {
            state.SkipWithError(qPrintable(QStringLiteral("exit code %1: %2").arg(result.exitCode).arg(result.err)));
            return;
        }
    }
    state.counters["rows"] = Rows;
}

void exportCsv(benchmark::State& state, const QString& engine)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("records.csv"));
    timeRuns(state, engine, {QStringLiteral("export"), path}, 0);
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1 << 20);
}

}  // namespace

static void ExportCsv(benchmark::State& state)
{
    exportCsv(state, QStringLiteral("sqlite"));
}
BENCHMARK(ExportCsv)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
static void ExportCsvOnServer(benchmark::State& state)
{
    exportCsv(state, QStringLiteral("postgresql"));
}
BENCHMARK(ExportCsvOnServer)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

static void Check(benchmark::State& state)
{
    timeRuns(state, QStringLiteral("sqlite"), {QStringLiteral("check")}, 0);
}
BENCHMARK(Check)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
static void CheckOnServer(benchmark::State& state)
{
    timeRuns(state, QStringLiteral("postgresql"), {QStringLiteral("check")}, 0);
}
BENCHMARK(CheckOnServer)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

static void Count(benchmark::State& state)
{
    timeRuns(state, QStringLiteral("sqlite"), {QStringLiteral("count")}, 0);
}
BENCHMARK(Count)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
