// The desk's recording cycle: look-up, append and count, each on its own
// connection, against tables of 10,000 and 1,000,000 rows.
#include "store/Reimbursements.h"
#include "tests/support/BenchTable.h"
#include "tests/support/ProgramFolderFixture.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>

static void RecordingCycle(benchmark::State& state)
{
    ProgramFolderFixture folder;
    BenchTable::Fill(folder.context(), static_cast<int>(state.range(0)));
    std::vector<double> samples;
    int next = 0;
    for (auto _ : state) {
        const QString code = QStringLiteral("999999999999");
        const QString number = QString::number(10000000 + next++);
        const auto start = std::chrono::steady_clock::now();
        if (!FindReimbursement(folder.context(), code, number))
            AppendReimbursement(folder.context(), {number, code, ReimbursementTimeNow(), QStringLiteral("0"), QStringLiteral("1"),
                                 QStringLiteral("20190409"), QStringLiteral("88.50"), QStringLiteral("张三")});
        benchmark::DoNotOptimize(CountRecords(folder.context()));
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["median_ms"] = BenchTable::Quantile(samples, 0.5);
    state.counters["p99_ms"] = BenchTable::Quantile(samples, 0.99);
}
BENCHMARK(RecordingCycle)->Arg(10000)->Arg(1000000)->Iterations(2000)->Unit(benchmark::kMillisecond);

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
