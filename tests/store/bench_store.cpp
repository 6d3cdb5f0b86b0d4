// The desk's recording cycle: the atomic record (a look-up only when the
// invoice was stored before) and the count, each on its own connection, on the
// embedded database at 10,000 and 1,000,000 rows and, when FPHX_TEST_PGHOST
// names a server's socket folder or host (user fphx, database fphx, as
// scripts/test-postgresql makes them), on the server at 10,000 rows.
#include "store/CompanyFolder.h"
#include "store/Reimbursements.h"
#include "tests/support/BenchTable.h"
#include "tests/support/ProgramFolderFixture.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

void RecordingCycleOn(benchmark::State& state, const ProgramContext& context)
{
    BenchTable::Fill(context, static_cast<int>(state.range(0)));
    std::vector<double> samples;
    int next = 0;
    for (auto _ : state) {
        const QString code = QStringLiteral("999999999999");
        const QString number = QString::number(10000000 + next++);
        const auto start = std::chrono::steady_clock::now();
        if (!RecordReimbursement(context, {number, code, ReimbursementTimeNow(), QStringLiteral("0"), QStringLiteral("1"),
                                           QStringLiteral("20190409"), QStringLiteral("88.50"), QStringLiteral("张三")}))
            benchmark::DoNotOptimize(FindReimbursement(context, code, number));
        benchmark::DoNotOptimize(CountRecords(context));
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["median_ms"] = BenchTable::Quantile(samples, 0.5);
    state.counters["p99_ms"] = BenchTable::Quantile(samples, 0.99);
}

}  // namespace

static void RecordingCycle(benchmark::State& state)
{
    ProgramFolderFixture folder;
    RecordingCycleOn(state, folder.context());
}
BENCHMARK(RecordingCycle)->Arg(10000)->Arg(1000000)->Iterations(2000)->Unit(benchmark::kMillisecond);

static void RecordingCycleOnServer(benchmark::State& state)
{
    if (qEnvironmentVariableIsEmpty("FPHX_TEST_PGHOST")) {
        state.SkipWithError("FPHX_TEST_PGHOST is not set");
        return;
    }
    ProgramFolderFixture folder(QStringLiteral("bench%1").arg(QCoreApplication::applicationPid()), false, false);
    ProgramContext context = folder.context();
    context.store.engine = StoreSettings::Engine::Postgresql;
    context.store.host = qEnvironmentVariable("FPHX_TEST_PGHOST");
    context.store.databaseName = QStringLiteral("fphx");
    context.store.user = QStringLiteral("fphx");
    if (!ProvisionCompanyFolder(context)) {
        state.SkipWithError("provisioning on the server failed");
        return;
    }
    RecordingCycleOn(state, context);
}
BENCHMARK(RecordingCycleOnServer)->Arg(10000)->Iterations(2000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("FPHX_STAGE_DIR"))
        qputenv("FPHX_STAGE_DIR", FPHX_STAGE_DIR_DEFAULT);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
