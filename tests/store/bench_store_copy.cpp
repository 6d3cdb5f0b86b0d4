// The store's copies at 1,000,000 rows: the move of a SQLite store onto the
// server (and its second run, which adds nothing), and a backup of each
// engine restored into an empty store of the same engine. The server is the
// one FPHX_TEST_PGHOST names (its socket folder or host; user and database
// fphx, as scripts/test-postgresql makes them); without it only SQLite runs.
#include "store/CompanyFolder.h"
#include "store/StoreCopy.h"
#include "tests/support/BenchTable.h"
#include "tests/support/ProgramFolderFixture.h"
#include "tests/support/BenchMain.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

namespace {

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool onServer(benchmark::State& state, ProgramFolderFixture& folder, ProgramContext& context)
{
    if (qEnvironmentVariableIsEmpty("FPHX_TEST_PGHOST")) {
        state.SkipWithError("FPHX_TEST_PGHOST is not set");
        return false;
    }
    context = folder.context();
    context.store.engine = StoreSettings::Engine::Postgresql;
    context.store.host = qEnvironmentVariable("FPHX_TEST_PGHOST");
    context.store.databaseName = QStringLiteral("fphx");
    context.store.user = QStringLiteral("fphx");
    return true;
}

QString newTaxNumber()
{
    static int made = 0;
    return QStringLiteral("copy%1x%2").arg(QCoreApplication::applicationPid()).arg(++made);
}

}  // namespace

static void MigrateToServer(benchmark::State& state)
{
    const int rows = int(state.range(0));
    ProgramFolderFixture source;
    ProgramFolderFixture company(newTaxNumber(), false, false);
    ProgramContext server;
    if (!onServer(state, company, server))
        return;
    BenchTable::Fill(source.context(), rows);
    for (auto _ : state) {
        MigrationResult first;
        MigrationResult second;
        state.counters["first_s"] = secondsOf([&] { first = MigrateToServer(source.databasePath(), server); });
        state.counters["second_s"] = secondsOf([&] { second = MigrateToServer(source.databasePath(), server); });
        state.counters["rows_per_s"] = rows / state.counters["first_s"];
        if (first.inserted != rows || second.inserted != 0 || second.alreadyPresent != rows || first.missing != 0
            || second.serverRows != rows)
            state.SkipWithError("the server does not hold every row once");
    }
}
BENCHMARK(MigrateToServer)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);

static void BackupAndRestore(benchmark::State& state, bool server)
{
    const int rows = int(state.range(0));
    ProgramFolderFixture sourceFolder(newTaxNumber(), true, !server);
    ProgramFolderFixture targetFolder(newTaxNumber(), true, !server);
    ProgramContext source = sourceFolder.context();
    ProgramContext target = targetFolder.context();
    if (server && !(onServer(state, sourceFolder, source) && onServer(state, targetFolder, target)))
        return;
    ProvisionCompanyFolder(source);
    ProvisionCompanyFolder(target);
    BenchTable::Fill(source, rows);
    QTemporaryDir dir;
    for (auto _ : state) {
        const QString backup = dir.filePath(QStringLiteral("backup.db"));
        state.counters["backup_s"] = secondsOf([&] { BackupStore(source, backup); });
        qint64 restored = 0;
        state.counters["restore_s"] = secondsOf([&] { restored = RestoreStore(target, backup, false); });
        state.counters["replace_s"] = secondsOf([&] { RestoreStore(target, backup, true); });
        if (restored != rows)
            state.SkipWithError("the restore does not hold every row");
    }
}
BENCHMARK_CAPTURE(BackupAndRestore, sqlite, false)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BackupAndRestore, server, true)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
