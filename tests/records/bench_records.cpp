// The records window against 1,000,000 stored rows (FPHX_BENCH_TABLE_ROWS): the time until the first
// screen of rows is painted (opening, a one-month 报销时间 search and a search
// of every row), the first rows of a 报销人 search beside its count and the
// bare first page, on the embedded database (argument 0) and, when
// FPHX_TEST_PGHOST names a server's socket folder (user and database fphx, as
// scripts/test-postgresql makes them), on the server over loopback (argument
// 1); the export of 65,000 rows to each format with its peak memory, and the
// .xlsx export of all 1,000,000 rows.
#include "export/ExportError.h"
#include "export/ExportWriter.h"
#include "export/SearchExportRows.h"
#include "export/XlsxPackageCheck.h"
#include "records/RecordsModel.h"
#include "records/RecordsWindow.h"
#include "store/CompanyFolder.h"
#include "store/ReimbursementColumns.h"
#include "store/SearchPages.h"
#include "store/StoreSession.h"
#include "tests/support/BenchMain.h"
#include "tests/support/BenchTable.h"
#include "tests/support/ProgramFolderFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

namespace {

// FPHX_BENCH_TABLE_ROWS sets another size (10000000 for the largest stores).
const int TableRows = qEnvironmentVariableIntValue("FPHX_BENCH_TABLE_ROWS") > 0
    ? qEnvironmentVariableIntValue("FPHX_BENCH_TABLE_ROWS")
    : 1000000;
constexpr int ExportRows = 65000;
std::optional<ProgramFolderFixture> folder;
std::optional<ProgramFolderFixture> serverFolder;
std::optional<ProgramContext> serverContext;

// The company of the engine the benchmark's argument names, or nothing (skipped).
const ProgramContext* companyOf(benchmark::State& state)
{
    if (state.range(0) == 0) {
        state.SetLabel("sqlite");
        return &folder->context();
    }
    state.SetLabel("postgresql");
    if (!serverContext) {
        state.SkipWithError("FPHX_TEST_PGHOST is not set");
        return nullptr;
    }
    return &*serverContext;
}

// A company on the server with the same rows, when one is named.
void fillServer()
{
    if (qEnvironmentVariableIsEmpty("FPHX_TEST_PGHOST"))
        return;
    serverFolder.emplace(QStringLiteral("records%1").arg(QCoreApplication::applicationPid()), false, false);
    ProgramContext context = serverFolder->context();
    context.store.engine = StoreSettings::Engine::Postgresql;
    context.store.host = qEnvironmentVariable("FPHX_TEST_PGHOST");
    context.store.databaseName = QStringLiteral("fphx");
    context.store.user = QStringLiteral("fphx");
    if (!ProvisionCompanyFolder(context))
        return;
    BenchTable::Fill(context, TableRows, 365);
    serverContext = context;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Turns the event loop until done() holds: the store answers on its own threads.
template <typename Done>
void waitUntil(Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

RecordsModel* modelOf(const RecordsWindow& form)
{
    return qobject_cast<RecordsModel*>(form.findChild<QTableView*>(QStringLiteral("recordsGrid"))->model());
}

void Opening(benchmark::State& state)
{
    const ProgramContext* company = companyOf(state);
    if (!company)
        return;
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        RecordsWindow form(*company);
        form.show();
        waitUntil([&form] { return !modelOf(form)->isLoading(); });
        auto* grid = form.findChild<QTableView*>(QStringLiteral("recordsGrid"));
        benchmark::DoNotOptimize(grid->viewport()->grab());
        samples.push_back(millisecondsSince(start));
        waitUntil([&form] { return !form.isBusy(); });
        state.counters["rows_fetched"] = grid->model()->rowCount();
    }
    state.counters["median_ms"] = BenchTable::Quantile(samples, 0.5);
}
BENCHMARK(Opening)->Arg(0)->Arg(1)->Iterations(21)->Unit(benchmark::kMillisecond);

// Presses 查  询 with the 报销时间 filter over the given months back (none:
// no filter, every row), and times the search with its total and the first
// screen painted.
void SearchFirstScreen(benchmark::State& state, std::optional<int> monthsBack)
{
    const ProgramContext* company = companyOf(state);
    if (!company)
        return;
    RecordsWindow form(*company);
    form.show();
    waitUntil([&form] { return !form.isBusy(); });
    if (monthsBack) {
        form.findChild<QCheckBox*>(QStringLiteral("reimbursedFilterCheck"))->setChecked(true);
        form.findChild<QDateEdit*>(QStringLiteral("reimbursedFromEdit"))
            ->setDate(QDate::currentDate().addMonths(-*monthsBack));
        form.findChild<QDateEdit*>(QStringLiteral("reimbursedToEdit"))
            ->setDate(QDate::currentDate().addMonths(1 - *monthsBack));
    }
    auto* grid = form.findChild<QTableView*>(QStringLiteral("recordsGrid"));
    auto* searchButton = form.findChild<QPushButton*>(QStringLiteral("searchButton"));
    std::vector<double> firstScreen, withTotal;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        searchButton->click();
        waitUntil([&form] { return !modelOf(form)->isLoading(); });
        benchmark::DoNotOptimize(grid->viewport()->grab());
        firstScreen.push_back(millisecondsSince(start));
        waitUntil([&form] { return !form.isBusy(); });
        withTotal.push_back(millisecondsSince(start));
    }
    state.counters["median_ms"] = BenchTable::Quantile(firstScreen, 0.5);
    state.counters["search_and_total_median_ms"] = BenchTable::Quantile(withTotal, 0.5);
    state.counters["rows_fetched"] = grid->model()->rowCount();
}

void OneMonthSearch(benchmark::State& state)
{
    SearchFirstScreen(state, 2);
}
BENCHMARK(OneMonthSearch)->Arg(0)->Arg(1)->Iterations(21)->Unit(benchmark::kMillisecond);

void EveryRowSearch(benchmark::State& state)
{
    SearchFirstScreen(state, std::nullopt);
}
BENCHMARK(EveryRowSearch)->Arg(0)->Arg(1)->Iterations(21)->Unit(benchmark::kMillisecond);

// The search's first page alone, without the total and the window.
void FirstPage(benchmark::State& state)
{
    const ProgramContext* company = companyOf(state);
    if (!company)
        return;
    StoreSession store(*company, LongStatementLimits);
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        SearchPages pages({});
        benchmark::DoNotOptimize(store.nextPage(pages, 256));
        samples.push_back(millisecondsSince(start));
    }
    state.counters["median_ms"] = BenchTable::Quantile(samples, 0.5);
}
BENCHMARK(FirstPage)->Arg(0)->Arg(1)->Iterations(101)->Unit(benchmark::kMillisecond);

// A 报销人 search through the window: the time until its first rows show
// (painted), and until its total shows, which counts the whole table; beside
// them the bare first page (the same statement with its LIMIT on a connection
// of its own). Argument 1: the server; the name: 0 for one a quarter of the
// rows have, 1 for one no row has (its first page reads the whole table too).
void ReimburserSearch(benchmark::State& state)
{
    const ProgramContext* company = companyOf(state);
    if (!company)
        return;
    const QString name = state.range(1) == 0 ? QStringLiteral("张") : QStringLiteral("钱七");
    state.SetLabel(state.range(1) == 0 ? "name of 1/4 of the rows" : "name of no row");
    RecordsWindow form(*company);
    form.show();
    waitUntil([&form] { return !form.isBusy(); });
    form.findChild<QCheckBox*>(QStringLiteral("reimburserFilterCheck"))->setChecked(true);
    form.findChild<QLineEdit*>(QStringLiteral("reimburserEdit"))->setText(name);
    auto* grid = form.findChild<QTableView*>(QStringLiteral("recordsGrid"));
    auto* searchButton = form.findChild<QPushButton*>(QStringLiteral("searchButton"));
    std::vector<double> firstRows, withTotal, floor;
    StoreSession store(*company, LongStatementLimits);
    ReimbursementFilter filter;
    filter.reimburser = name;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        searchButton->click();
        waitUntil([&form] { return !modelOf(form)->isLoading(); });
        benchmark::DoNotOptimize(grid->viewport()->grab());
        firstRows.push_back(millisecondsSince(start));
        waitUntil([&form] { return !form.isBusy(); });
        withTotal.push_back(millisecondsSince(start));
        const auto bare = std::chrono::steady_clock::now();
        SearchPages pages(filter);
        benchmark::DoNotOptimize(store.nextPage(pages, RecordsModel::BatchSize));
        floor.push_back(millisecondsSince(bare));
    }
    state.counters["first_rows_median_ms"] = BenchTable::Quantile(firstRows, 0.5);
    state.counters["total_median_ms"] = BenchTable::Quantile(withTotal, 0.5);
    state.counters["bare_first_page_median_ms"] = BenchTable::Quantile(floor, 0.5);
    state.counters["rows_fetched"] = grid->model()->rowCount();
}
BENCHMARK(ReimburserSearch)->ArgsProduct({{0, 1}, {0, 1}})->Iterations(11)->Unit(benchmark::kMillisecond);

// Reading the 65,000 rows alone, the part every export shares.
void ReadRows(benchmark::State& state)
{
    ReimbursementFilter filter;
    filter.reimbursedFrom = QDate::currentDate().addDays(-40);
    filter.reimbursedTo = QDate::currentDate();
    const QList<int> columns {0, 1, 2, 3, 4, 5, 6};
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ExportRowSource rows = SearchExportRows(folder->context(), filter, columns);
        QList<ExportCell> row;
        for (int given = 0; given < ExportRows && rows(row); ++given)
            benchmark::DoNotOptimize(row);
        samples.push_back(millisecondsSince(start));
    }
    state.counters["median_ms"] = BenchTable::Quantile(samples, 0.5);
}
BENCHMARK(ReadRows)->Iterations(7)->Unit(benchmark::kMillisecond);

void Export(benchmark::State& state)
{
    const auto type = static_cast<ExportType>(state.range(0));
    ReimbursementFilter filter;
    filter.reimbursedFrom = QDate::currentDate().addDays(-40);
    filter.reimbursedTo = QDate::currentDate();
    QList<int> columns;
    for (int column = 0; column < SearchColumnCount; ++column)
        columns << column;
    const QString path = folder->filePath(QStringLiteral("export.") + ExportFormatOf(type).extension);
    std::vector<double> samples;
    long peakKilobytes = 0;
    for (auto _ : state) {
        BenchTable::ResetPeakMemory();
        const long before = BenchTable::StatusKilobytes("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        // The newest 65,000 rows of a 40-day search (about 110,000 rows).
        ExportRowSource rows = SearchExportRows(folder->context(), filter, columns);
        int given = 0;
        try {
            WriteExportFile(type, path, ReimbursementColumns::titles(),
                [&](QList<ExportCell>& row) { return given++ < ExportRows && rows(row); });
        } catch (const ExportError& error) {
            state.SkipWithError(qPrintable(error.message()));
        }
        samples.push_back(millisecondsSince(start));
        peakKilobytes = std::max(peakKilobytes, BenchTable::StatusKilobytes("VmHWM:") - before);
    }
    state.SetLabel(ExportFormatOf(type).extension.toStdString());
    state.counters["median_ms"] = BenchTable::Quantile(samples, 0.5);
    state.counters["peak_extra_MB"] = double(peakKilobytes) / 1024.0;
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}
BENCHMARK(Export)->DenseRange(1, 6)->Iterations(7)->Unit(benchmark::kMillisecond);

// Every row of the table into one .xlsx sheet: the time, the peak resident
// size before and after (flat: the rows pass through temporary files), and
// the part of the time spent reading the package back.
void XlsxEveryRow(benchmark::State& state)
{
    QList<int> columns;
    for (int column = 0; column < SearchColumnCount; ++column)
        columns << column;
    const QString path = folder->filePath(QStringLiteral("every.xlsx"));
    for (auto _ : state) {
        // Reading the rows alone, for comparison.
        const auto reading = std::chrono::steady_clock::now();
        ExportRowSource all = SearchExportRows(folder->context(), ReimbursementFilter {}, columns);
        for (QList<ExportCell> row; all(row);)
            benchmark::DoNotOptimize(row);
        state.counters["read_rows_ms"] = millisecondsSince(reading);

        BenchTable::ResetPeakMemory();
        const long before = BenchTable::StatusKilobytes("VmHWM:");
        const auto start = std::chrono::steady_clock::now();
        int given = 0;
        ExportRowSource rows = SearchExportRows(folder->context(), ReimbursementFilter {}, columns);
        try {
            WriteXlsxExport(
                path, ReimbursementColumns::titles(), [&](QList<ExportCell>& row) { return rows(row) && ++given; });
        } catch (const ExportError& error) {
            state.SkipWithError(qPrintable(error.message()));
        }
        state.counters["total_ms"] = millisecondsSince(start);
        state.counters["rows"] = given;
        state.counters["peak_rss_before_MB"] = double(before) / 1024.0;
        state.counters["peak_rss_after_MB"] = double(BenchTable::StatusKilobytes("VmHWM:")) / 1024.0;
        state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
        const auto check = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(XlsxPackageProblem(path, {given + 1}));
        state.counters["read_back_ms"] = millisecondsSince(check);
    }
    QFile::remove(path);
}
BENCHMARK(XlsxEveryRow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    UseThisBuildByDefault();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    folder.emplace();
    BenchTable::Fill(folder->context(), TableRows, 365);
    fillServer();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    serverContext.reset();
    serverFolder.reset();
    folder.reset();
    return 0;
}
