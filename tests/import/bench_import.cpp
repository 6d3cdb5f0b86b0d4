// ImportBesideFloors: fphxctl import of 10,000 and 300,000 rows, .xls and
// .xlsx as the export writes them, into an empty company on SQLite and on the
// server, each beside its floor (sqlite3 .import of the same rows as CSV;
// psql \copy on the server) and with the import's peak memory (ru_maxrss of
// the child). Then the workbook import into a table that already holds 1,000,000 rows: 10,000
// and 60,000 rows, through the import alone and through the import window with
// its worker thread, and 60,000 rows of an .xlsx workbook; rows per second and
// peak memory. Also the .xls writer and reader on their own at 65,000 rows and
// the .xlsx reader at 60,000. And 10,000 rows imported on the server (the one
// FPHX_TEST_PGHOST names, user and database fphx) beside the same workbook on
// the embedded database, each into 1,000,000 rows: the server's ratio.
#include "export/ExportWriter.h"
#include "import/WorkbookImport.h"
#include "records/ImportDialog.h"
#include "store/ReimbursementColumns.h"
#include "tests/ctl/ControlCompany.h"
#include "tests/support/BenchMain.h"
#include "tests/support/BenchTable.h"
#include "tests/support/EngineShell.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/ProgramFolderFixture.h"
#include "tests/xls/XlsxBuilder.h"
#include "xls/WorkbookReader.h"
#include "xls/XlsWriter.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

ProgramFolderFixture* folder = nullptr;
int batch = 0;  // each workbook holds invoices of its own

// The company of the benchmarks that import into 1,000,000 rows, filled once.
void fillFolder()
{
    static bool filled = false;
    if (std::exchange(filled, true))
        return;
    BenchTable::Fill(folder->context(), 1000000);
    // The filled table reaches the database file now, not during the first import.
    EngineShell(folder->context()).execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

// A workbook laid out as the export writes it, with rows invoices not stored yet.
QString makeWorkbook(int rows)
{
    const QString path = folder->filePath(QStringLiteral("import-%1.xls").arg(++batch));
    Xls::WorkbookWriter writer;
    writer.beginSheet(QStringLiteral("Sheet1"));
    writer.appendRow({QStringLiteral("发票代码"), QStringLiteral("发票号码"), QStringLiteral("开票金额"),
        QStringLiteral("开票日期"), QStringLiteral("报销时间"), QStringLiteral("报销人"), QStringLiteral("录入方式")});
    for (int i = 0; i < rows; ++i)
        writer.appendRow({QStringLiteral("0330%1").arg(batch, 8, 10, QChar('0')), qint64(i), (i % 10000) / 100.0,
            QStringLiteral("20190409"), QStringLiteral("2019-05-01 10:20:30"), QStringLiteral("报销人%1").arg(i % 50),
            QStringLiteral("手工录入")});
    writer.save(path);
    return path;
}

// The same rows as an .xlsx package laid out as Excel saves one: texts in the
// shared string table, amounts and 发票号码 as numbers, 报销时间 as a date cell.
QString makeXlsxWorkbook(int rows)
{
    const QString path = folder->filePath(QStringLiteral("import-%1.xlsx").arg(++batch));
    QStringList strings = {QStringLiteral("发票代码"), QStringLiteral("发票号码"), QStringLiteral("开票金额"),
        QStringLiteral("开票日期"), QStringLiteral("报销时间"), QStringLiteral("报销人"), QStringLiteral("录入方式"),
        QStringLiteral("0330%1").arg(batch, 8, 10, QChar('0')), QStringLiteral("20190409"), QStringLiteral("手工录入")};
    for (int i = 0; i < 50; ++i)
        strings << QStringLiteral("报销人%1").arg(i);
    QByteArray shared = "<sst>";
    for (const QString& text : strings)
        shared += "<si><t>" + text.toUtf8() + "</t></si>";
    shared += "</sst>";
    QByteArray data = "<row r=\"1\">";
    const char* columns = "ABCDEFG";
    for (int c = 0; c < 7; ++c)
        data += QByteArray("<c r=\"") + columns[c] + "1\" t=\"s\"><v>" + QByteArray::number(c) + "</v></c>";
    data += "</row>";
    for (int i = 0; i < rows; ++i) {
        const QByteArray r = QByteArray::number(i + 2);
        data += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"s\"><v>7</v></c><c r=\"B" + r + "\"><v>" +
            QByteArray::number(i) + "</v></c><c r=\"C" + r + "\"><v>" + QByteArray::number((i % 10000) / 100.0) +
            "</v></c><c r=\"D" + r + "\" t=\"s\"><v>8</v></c><c r=\"E" + r + "\" s=\"1\"><v>43586.43090277778</v></c>" +
            "<c r=\"F" + r + "\" t=\"s\"><v>" + QByteArray::number(10 + i % 50) + "</v></c><c r=\"G" + r +
            "\" t=\"s\"><v>9</v></c></row>";
    }
    const QByteArray styles = "<styleSheet><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"22\"/></cellXfs></styleSheet>";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(XlsxBuilder::workbook({{"Sheet1", XlsxBuilder::sheetXml(data)}}, shared, styles).bytes());
    return path;
}

struct NoFeedback : ImportFeedback {
    void showProcessed(int, int) override { }
    void showMessage(const ImportMessage&) override { }
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(benchmark::State& state, int rows, const std::vector<double>& seconds, long rssBeforeKb)
{
    const double median = BenchTable::Quantile(seconds, 0.5);
    state.counters["median_s"] = median;
    state.counters["rows_per_s"] = rows / median;
    state.counters["peak_MB"] = BenchTable::StatusKilobytes("VmHWM:") / 1024.0;
    state.counters["peak_over_start_MB"] = (BenchTable::StatusKilobytes("VmHWM:") - rssBeforeKb) / 1024.0;
}

template <QString (*makeFile)(int)>
void ImportWorkbookAlone(benchmark::State& state)
{
    fillFolder();
    const int rows = int(state.range(0));
    std::vector<double> seconds;
    long before = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = makeFile(rows);
        BenchTable::ResetPeakMemory();
        before = BenchTable::StatusKilobytes("VmRSS:");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        NoFeedback feedback;
        WorkbookImport import(folder->context(), feedback);
        if (!import.importWorkbook(path))
            state.SkipWithError("import failed");
        seconds.push_back(secondsSince(start));
    }
    report(state, rows, seconds, before);
}
BENCHMARK(ImportWorkbookAlone<makeWorkbook>)
    ->Name("ImportWorkbookAlone")
    ->Arg(10000)
    ->Arg(60000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ImportWorkbookAlone<makeXlsxWorkbook>)
    ->Name("ImportXlsxAlone")
    ->Arg(60000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Choose the file, press 导入, wait until the worker's message has closed the window.
void ImportThroughWindow(benchmark::State& state)
{
    fillFolder();
    const int rows = int(state.range(0));
    std::vector<double> seconds;
    long before = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = makeWorkbook(rows);
        FakeDialogs dialogs;
        ImportDialog form(folder->context());
        form.show();
        form.findChild<QLineEdit*>(QStringLiteral("workbookPathEdit"))->setText(path);
        BenchTable::ResetPeakMemory();
        before = BenchTable::StatusKilobytes("VmRSS:");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        QEventLoop untilClosed;
        QObject::connect(&form, &QDialog::finished, &untilClosed, &QEventLoop::quit);
        form.findChild<QPushButton*>(QStringLiteral("startImportButton"))->click();
        if (form.isVisible())
            untilClosed.exec();
        seconds.push_back(secondsSince(start));
        if (!dialogs.messageTexts().value(0).startsWith(QStringLiteral("导入完毕")))
            state.SkipWithError("import failed");
    }
    report(state, rows, seconds, before);
}
BENCHMARK(ImportThroughWindow)->Arg(10000)->Arg(60000)->Iterations(3)->Unit(benchmark::kMillisecond);

double importSeconds(const ProgramContext& context, const QString& path)
{
    const auto start = std::chrono::steady_clock::now();
    NoFeedback feedback;
    WorkbookImport import(context, feedback);
    return import.importWorkbook(path) ? secondsSince(start) : -1;
}

void ImportOnServerBesideSqlite(benchmark::State& state)
{
    fillFolder();
    ProgramFolderFixture company(QStringLiteral("import%1").arg(QCoreApplication::applicationPid()), false, false);
    QString failure;
    const std::optional<ProgramContext> server = BenchTable::ServerCompany(company.context(), &failure);
    if (!server) {
        state.SkipWithError(failure.toUtf8().constData());
        return;
    }
    BenchTable::Fill(*server, 1000000);
    std::vector<double> onServer;
    std::vector<double> onSqlite;
    for (auto _ : state) {
        const QString path = makeWorkbook(int(state.range(0)));
        onSqlite.push_back(importSeconds(folder->context(), path));
        onServer.push_back(importSeconds(*server, path));
        if (onSqlite.back() < 0 || onServer.back() < 0)
            state.SkipWithError("import failed");
    }
    state.counters["sqlite_s"] = BenchTable::Quantile(onSqlite, 0.5);
    state.counters["server_s"] = BenchTable::Quantile(onServer, 0.5);
    state.counters["ratio"] = state.counters["server_s"] / state.counters["sqlite_s"];
}
BENCHMARK(ImportOnServerBesideSqlite)->Arg(10000)->Iterations(5)->Unit(benchmark::kMillisecond);

// What a child process took: its wall time, its peak memory, and whether it succeeded.
struct ChildRun {
    double seconds = -1;
    double cpuSeconds = 0;  // user and system: the figure to compare on a machine busy with other work
    double peakMB = 0;
    bool ok = false;
};

ChildRun runChild(const QString& program, const QStringList& arguments)
{
    std::vector<QByteArray> texts {QFile::encodeName(program)};
    for (const QString& argument : arguments)
        texts.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    ChildRun run;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage {};
        wait4(child, &status, 0, &usage);
        run.seconds = secondsSince(start);
        run.peakMB = usage.ru_maxrss / 1024.0;
        run.cpuSeconds =
            usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// The rows as the export writes them, and the same rows as CSV in the table's column order.
void writeRows(int rows, const QString& workbook, const QString& csv)
{
    const auto row = [](int i) {
        return QList<ExportCell> {QStringLiteral("033000000001"), QStringLiteral("%1").arg(i, 8, 10, QChar(u'0')),
            (i % 10000 + 1) / 100.0, QStringLiteral("20190409"), QStringLiteral("2019-05-01 10:20:30"),
            QStringLiteral("报销人%1").arg(i % 50)};
    };
    int next = 0;
    const ExportRowSource source = [&](QList<ExportCell>& cells) {
        if (next == rows)
            return false;
        cells = row(next++);
        return true;
    };
    const QStringList titles = ReimbursementColumns::titles().mid(0, 6);
    if (workbook.endsWith(QLatin1String(".xlsx")))
        WriteXlsxExport(workbook, titles, source);
    else
        WriteXlsExport(workbook, titles, source);
    if (csv.isEmpty() || QFile::exists(csv))
        return;
    QFile file(csv);
    file.open(QIODevice::WriteOnly);
    QByteArray text;
    for (int i = 0; i < rows; ++i) {
        const QList<ExportCell> cells = row(i);
        text += ExportCellText(cells[0]).toUtf8() + ',' + ExportCellText(cells[1]).toUtf8() + ',' +
            QByteArray::number(std::get<double>(cells[2]), 'f', 2) + ',' + ExportCellText(cells[3]).toUtf8() + ',' +
            ExportCellText(cells[4]).toUtf8() + ',' + ExportCellText(cells[5]).toUtf8() + ",2,\n";
    }
    file.write(text);
}

QString schemaOf(const ProgramContext& context)
{
    const EngineShell connection(context);
    QSqlQuery query = connection.run(QStringLiteral("SELECT current_schema()"));
    return EngineShell::next(query) ? query.value(0).toString() : QString();
}

// The floor of an engine: the same rows as CSV straight into an empty company's table by the engine's own tool.
ChildRun floorRun(const QString& engine, const QString& csv)
{
    const ControlCompany company(engine);
    if (engine == QLatin1String("sqlite"))
        return runChild(QStringLiteral("sqlite3"),
            {company.context().databasePath(), QStringLiteral(".import --csv %1 发票报销").arg(csv)});
    const StoreSettings& server = company.context().store;
    return runChild(QStringLiteral("psql"),
        {QStringLiteral("-h"), server.host, QStringLiteral("-p"), QString::number(server.port), QStringLiteral("-d"),
            server.databaseName, QStringLiteral("-U"), server.user, QStringLiteral("-v"),
            QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"),
            QStringLiteral(
                "\\copy \"%1\".发票报销 (发票代码, 发票号码, 开票金额, 开票日期, 报销时间, 报销人, 报销方式, 校验码) "
                "FROM '%2' WITH (FORMAT csv)")
                .arg(schemaOf(company.context()), csv)});
}

// The peer: LibreOffice reading the workbook and writing its rows as CSV
// (soffice --headless --convert-to csv), when it is installed; -1 otherwise.
// Its first start makes its profile and is not timed.
double libreOfficeSeconds(const QString& workbook)
{
    static const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return -1;
    const QString out = folder->filePath(QStringLiteral("libreoffice"));
    const QStringList arguments {QStringLiteral("-env:UserInstallation=file://") + out + QStringLiteral("-profile"),
        QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("csv"), QStringLiteral("--outdir"),
        out, workbook};
    static bool started = runChild(soffice, arguments).ok;
    const ChildRun run = runChild(soffice, arguments);
    return started && run.ok ? run.seconds : -1;
}

// One line for each figure beside its floor; the goals: .xls and .xlsx at
// 300,000 rows within 1.5 times sqlite3 .import on SQLite, the server within
// 1.2 times the SQLite figure, faster than LibreOffice reads the workbook, at
// most 100 MB.
void ImportBesideFloors(benchmark::State& state)
{
    const bool withServer = !qEnvironmentVariableIsEmpty("FPHX_TEST_PGHOST");
    for (auto _ : state) {
        std::printf("%-8s %-5s %-10s %9s %9s %7s %9s %8s %8s %9s %9s\n", "rows", "file", "engine", "import_s",
            "floor_s", "ratio", "vs_sqlite", "peak_MB", "cpu_s", "floor_cpu", "vs_lo");
        std::printf("vs_lo: the import's time over LibreOffice's reading the workbook into CSV (-1: not installed)\n");
        for (const int rows : {10000, 300000}) {
            const QString csv = folder->filePath(QStringLiteral("rows-%1.csv").arg(rows));
            for (const QString& suffix : {QStringLiteral("xls"), QStringLiteral("xlsx")}) {
                const QString workbook = folder->filePath(QStringLiteral("rows-%1.%2").arg(rows).arg(suffix));
                writeRows(rows, workbook, csv);
                const double peer = libreOfficeSeconds(workbook);
                double onSqlite = 0;
                for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
                    if (engine != QLatin1String("sqlite") && !withServer)
                        continue;
                    const ChildRun floor = floorRun(engine, csv);
                    const ControlCompany company(engine);
                    const ChildRun run = runChild(ControlProgramPath(),
                        {QStringLiteral("--program-folder"), company.folder().path(), QStringLiteral("import"),
                            workbook});
                    if (!run.ok || !floor.ok)
                        state.SkipWithError("an import or its floor failed");
                    if (engine == QLatin1String("sqlite"))
                        onSqlite = run.seconds;
                    // The server's own work runs in its processes: its processor time is not the child's.
                    std::printf("%-8d %-5s %-10s %9.2f %9.2f %7.2f %9.2f %8.1f %8.2f %9.2f %9.2f\n", rows,
                        qPrintable(suffix), qPrintable(engine), run.seconds, floor.seconds, run.seconds / floor.seconds,
                        run.seconds / onSqlite, run.peakMB, run.cpuSeconds, floor.cpuSeconds,
                        peer > 0 ? run.seconds / peer : -1.0);
                    std::fflush(stdout);
                }
            }
        }
    }
}
BENCHMARK(ImportBesideFloors)->Iterations(1)->Unit(benchmark::kSecond);

void WriteWorkbook65000(benchmark::State& state)
{
    std::vector<double> seconds;
    const QString path = folder->filePath(QStringLiteral("written.xls"));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Xls::WorkbookWriter writer;
        for (int i = 0; i < 65000; ++i)
            writer.appendRow({QStringLiteral("044001900111"), QStringLiteral("%1").arg(i, 8, 10, QChar('0')), 12.5 + i,
                QStringLiteral("20190409"), QStringLiteral("2019-05-01 10:20:30"), QStringLiteral("张三"),
                QStringLiteral("扫描")});
        writer.save(path);
        seconds.push_back(secondsSince(start));
    }
    state.counters["median_s"] = BenchTable::Quantile(seconds, 0.5);
}
BENCHMARK(WriteWorkbook65000)->Iterations(5)->Unit(benchmark::kMillisecond);

void ReadXlsx60000(benchmark::State& state)
{
    std::vector<double> seconds;
    const QString path = makeXlsxWorkbook(60000);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QList<Xls::Sheet> sheets = Xls::readWorkbook(path);
        benchmark::DoNotOptimize(sheets.first().rows.size());
        seconds.push_back(secondsSince(start));
    }
    state.counters["median_s"] = BenchTable::Quantile(seconds, 0.5);
}
BENCHMARK(ReadXlsx60000)->Iterations(5)->Unit(benchmark::kMillisecond);

void ReadFirstSheet65000(benchmark::State& state)
{
    std::vector<double> seconds;
    const QString path = folder->filePath(QStringLiteral("written.xls"));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const Xls::Sheet sheet = Xls::readWorkbook(path).first();
        benchmark::DoNotOptimize(sheet.rows.size());
        seconds.push_back(secondsSince(start));
    }
    state.counters["median_s"] = BenchTable::Quantile(seconds, 0.5);
}
BENCHMARK(ReadFirstSheet65000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    UseThisBuildByDefault();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto fixture = std::make_unique<ProgramFolderFixture>();
    folder = fixture.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
