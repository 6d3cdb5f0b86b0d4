// The desk's recording cycle through its store session (the one connection a
// desk keeps to a server): the atomic record (a look-up only when the invoice
// was stored before) and the count; and
// the import's store path: 10,000 new rows recorded on one connection in
// transactions of at most 100 ms. Both at 10,000 and 1,000,000 stored rows, on
// the embedded database and, when FPHX_TEST_PGHOST names a server's socket
// folder or host (user fphx, database fphx, as scripts/test-postgresql makes
// them), on the server over loopback.
#include "store/StoreSession.h"
#include "store/internal/DatabaseConnection.h"
#include "store/internal/ReimbursementStatements.h"
#include "tests/support/BenchMain.h"
#include "tests/support/BenchTable.h"
#include "tests/support/ProgramFolderFixture.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <chrono>
#include <optional>

namespace {

void RecordingCycleOn(benchmark::State& state, const ProgramContext& context)
{
    BenchTable::Fill(context, static_cast<int>(state.range(0)));
    StoreSession store(context);
    std::vector<double> samples;
    int next = 0;
    for (auto _ : state) {
        const QString code = QStringLiteral("999999999999");
        const QString number = QString::number(10000000 + next++);
        const auto start = std::chrono::steady_clock::now();
        if (!store.record({number, code, ReimbursementTimeNow(), QStringLiteral("0"), QStringLiteral("1"),
                QStringLiteral("20190409"), QStringLiteral("88.50"), QStringLiteral("张三")}))
            benchmark::DoNotOptimize(store.find(code, number));
        benchmark::DoNotOptimize(store.count());
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["median_ms"] = BenchTable::Quantile(samples, 0.5);
    state.counters["p99_ms"] = BenchTable::Quantile(samples, 0.99);
}

void ImportOn(benchmark::State& state, const ProgramContext& context)
{
    BenchTable::Fill(context, static_cast<int>(state.range(0)));
    constexpr int Rows = 10000;
    constexpr qint64 CommitIntervalMs = 100;  // as the workbook import commits
    std::vector<double> samples;
    int batch = 0;
    for (auto _ : state) {
        const QString code = QStringLiteral("8888%1").arg(++batch, 8, 10, QLatin1Char('0'));
        const auto start = std::chrono::steady_clock::now();
        DatabaseConnection connection(context);
        ReimbursementStatements statements(connection);
        QElapsedTimer sinceCommit;
        connection.database().transaction();
        sinceCommit.start();
        int stored = 0;
        for (int i = 0; i < Rows; ++i) {
            stored += statements.record({QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')), code,
                ReimbursementTimeNow(), QStringLiteral("2"), QString(), QStringLiteral("20190409"),
                QStringLiteral("88.50"), QStringLiteral("张三")});
            if (sinceCommit.elapsed() >= CommitIntervalMs) {
                connection.commit();
                connection.database().transaction();
                sinceCommit.restart();
            }
        }
        connection.commit();
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (stored != Rows)
            state.SkipWithError("rows were not stored");
    }
    state.counters["median_ms"] = BenchTable::Quantile(samples, 0.5);
}

// A new company on the server the environment names, or nothing (the
// benchmark is then skipped).
std::optional<ProgramContext> serverCompany(benchmark::State& state, const ProgramFolderFixture& folder)
{
    QString failure;
    std::optional<ProgramContext> context = BenchTable::ServerCompany(folder.context(), &failure);
    if (!context)
        state.SkipWithError(failure.toUtf8().constData());
    return context;
}

// Each server benchmark a company of its own: bench<pid>x<n>.
QString serverTaxNumber()
{
    static int made = 0;
    return QStringLiteral("bench%1x%2").arg(QCoreApplication::applicationPid()).arg(++made);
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
    ProgramFolderFixture folder(serverTaxNumber(), false, false);
    if (const std::optional<ProgramContext> context = serverCompany(state, folder))
        RecordingCycleOn(state, *context);
}
BENCHMARK(RecordingCycleOnServer)->Arg(10000)->Arg(1000000)->Iterations(300)->Unit(benchmark::kMillisecond);

// Opening and closing a connection alone, which the cycle does twice: on the
// server each connection is a new server process.
static void ConnectionOnServer(benchmark::State& state)
{
    ProgramFolderFixture folder(serverTaxNumber(), false, false);
    const std::optional<ProgramContext> context = serverCompany(state, folder);
    if (!context)
        return;
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(DatabaseConnection(*context).onServer());
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["median_ms"] = BenchTable::Quantile(samples, 0.5);
    state.counters["p99_ms"] = BenchTable::Quantile(samples, 0.99);
}
BENCHMARK(ConnectionOnServer)->Iterations(300)->Unit(benchmark::kMillisecond);

static void Import10000(benchmark::State& state)
{
    ProgramFolderFixture folder;
    ImportOn(state, folder.context());
}
BENCHMARK(Import10000)->Arg(10000)->Arg(1000000)->Iterations(5)->Unit(benchmark::kMillisecond);

static void Import10000OnServer(benchmark::State& state)
{
    ProgramFolderFixture folder(serverTaxNumber(), false, false);
    if (const std::optional<ProgramContext> context = serverCompany(state, folder))
        ImportOn(state, *context);
}
BENCHMARK(Import10000OnServer)->Arg(10000)->Arg(1000000)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
