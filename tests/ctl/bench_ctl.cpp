// fphxctl over 1,000,000 stored rows, timed as an administrator's script sees
// it: the whole run of the staged program, start-up included. The embedded
// database always; the server too when FPHX_TEST_PGHOST names the socket
// folder of a test cluster (scripts/test-postgresql). Beside the .csv export,
// its floor: the engine's own tool writing the same SELECT as CSV
// (`sqlite3 -csv`, `psql \copy (SELECT …) TO`), and the ratio.
#include "store/CompanyFolder.h"
#include "tests/ctl/ControlCompany.h"
#include "tests/support/BenchMain.h"
#include "tests/support/BenchTable.h"

#include <benchmark/benchmark.h>

#include "tests/support/EngineShell.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace {

const int Rows = qEnvironmentVariableIntValue("FPHX_BENCH_ROWS") > 0 ? qEnvironmentVariableIntValue("FPHX_BENCH_ROWS")
                                                                     : 1000000;

// The export's SELECT, as the engine's own tool runs it.
const QString ExportSelect =
    QStringLiteral("SELECT 发票代码, 发票号码, 开票金额, 开票日期, 报销时间, coalesce(报销人, '') AS 报销人, "
                   "CASE WHEN 报销方式 = 0 THEN '扫描' ELSE '手工录入' END AS 录入方式 FROM 发票报销 "
                   "ORDER BY 报销时间 DESC, 发票代码 DESC, 发票号码 DESC");

// Seconds of one run of the tool writing into output; negative when it failed.
double toolSeconds(const QString& program, const QStringList& arguments, const QString& output)
{
    QProcess tool;
    tool.setStandardOutputFile(output);
    QElapsedTimer timer;
    timer.start();
    tool.start(program, arguments);
    const bool ran = tool.waitForFinished(-1) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!ran)
        qWarning("%s: %s", qPrintable(program), tool.readAllStandardError().constData());
    return ran ? seconds : -1;
}

// The engine's own tool writing the rows of the export's SELECT as CSV.
double floorSeconds(const ControlCompany& company, const QString& engine, const QString& output)
{
    if (engine == QLatin1String("sqlite"))
        return toolSeconds(QStringLiteral("sqlite3"),
            {QStringLiteral("-csv"), company.context().databasePath(), ExportSelect}, output);
    return toolSeconds(QStringLiteral("psql"),
        {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), qEnvironmentVariable("FPHX_TEST_PGHOST"),
            QStringLiteral("-U"), QStringLiteral("fphx"), QStringLiteral("-d"), QStringLiteral("fphx"),
            QStringLiteral("-c"),
            QStringLiteral("SET search_path TO ") + CompanySchemaName(company.context().taxNumber),
            QStringLiteral("-c"), QStringLiteral("\\copy (%1) TO '%2' CSV").arg(ExportSelect, output)},
        QStringLiteral("/dev/null"));
}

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
    const ControlCompany* company = filledCompany(state, engine);
    if (!company)
        return;
    QElapsedTimer timer;
    timer.start();
    timeRuns(state, engine, {QStringLiteral("export"), path}, 0);
    if (state.error_occurred())
        return;
    const double seconds = timer.nsecsElapsed() / 1e9 / double(state.iterations());
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1 << 20);
    state.counters["export_s"] = seconds;
    const double floor = floorSeconds(*company, engine, folder.filePath(QStringLiteral("floor.csv")));
    if (floor < 0) {
        state.SkipWithError("the floor's tool failed");
        return;
    }
    state.counters["floor_s"] = floor;
    state.counters["ratio"] = seconds / floor;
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
