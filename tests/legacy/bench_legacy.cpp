// Migration of the 10,000-row older database into a new company database.
#include "base/ProgramContext.h"
#include "legacy/LegacyMigration.h"
#include "tests/legacy/LegacyFixtures.h"
#include "tests/support/BenchMain.h"
#include "tests/support/ProgramFolderFixture.h"
#include "tests/support/TestFiles.h"

#include <QFile>

#include <benchmark/benchmark.h>

static void MigrateTenThousandRows(benchmark::State& state)
{
    const QByteArray legacy = ReadTestFile(LegacyFixture(QStringLiteral("legacy-10000.mdb")));
    for (auto _ : state) {
        state.PauseTiming();
        ProgramFolderFixture folder(ProgramFolderFixture::DefaultTaxNumber, true, false);
        WriteTestFile(folder.companyFolder() + QStringLiteral("/fpbx.mdb"), legacy);
        state.ResumeTiming();
        const std::optional<LegacyMigration> migration = MigrateLegacyDatabase(folder.context());
        benchmark::DoNotOptimize(migration);
        state.counters["rows"] = double(migration->migrated);
    }
}
BENCHMARK(MigrateTenThousandRows)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
