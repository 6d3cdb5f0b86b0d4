// Migration of the 10,000-row older database into a new company database.
#include "base/ProgramContext.h"
#include "legacy/LegacyMigration.h"
#include "tests/legacy/LegacyFixtures.h"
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
    // Run by hand: the fixtures and the template of this build unless told otherwise.
    if (qEnvironmentVariableIsEmpty("FPHX_SOURCE_DIR"))
        qputenv("FPHX_SOURCE_DIR", FPHX_SOURCE_DIR_DEFAULT);
    if (qEnvironmentVariableIsEmpty("FPHX_STAGE_DIR"))
        qputenv("FPHX_STAGE_DIR", FPHX_STAGE_DIR_DEFAULT);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
