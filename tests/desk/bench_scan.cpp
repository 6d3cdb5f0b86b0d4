// The desk's scan path: from the Enter key's release arriving at the desk
// window to the status line showing "报销成功!" for that invoice, against
// tables of 10,000 and 1,000,000 rows: for a VAT invoice (code and 8-digit
// number) and for a fully digital one (no code, 20 digits). Beside it the
// floor on the same database: a bare look-up, insert and commit through one
// kept connection, and the desk's median as a multiple of the floor's; and
// the engine's own floor, the desk's statements prepared through its C API
// (SQLite's, libpq's), with the desk's median as a multiple of that.
//
// The second argument names the engine: 0 the embedded database, 1 a server
// whose socket folder FPHX_TEST_PGHOST names (user and database fphx, as
// scripts/test-postgresql makes them); without it the server's runs are skipped.
#include "base/Codec.h"
#include "desk/DeskStore.h"
#include "desk/DeskWindow.h"
#include "invoice/InvoiceFields.h"
#include "store/Reimbursements.h"
#include "tests/desk/DeskKeys.h"
#include "tests/desk/RawScanFloor.h"
#include "tests/support/BenchMain.h"
#include "tests/support/BenchTable.h"
#include "tests/support/EngineShell.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/ProgramFolderFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

namespace {

// The desk's look-up and insert, as the engine's own client runs them.
const QString FindStatement =
    QStringLiteral("SELECT 报销时间, 报销人 FROM 发票报销 WHERE 发票号码 = ? AND 发票代码 = ? LIMIT 1");
const QString RecordStatement =
    QStringLiteral("INSERT INTO 发票报销 (发票号码, 发票代码, 报销时间, 报销方式, 校验码, 开票日期, 开票金额, 报销人) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (发票代码, 发票号码) DO NOTHING");

// The company the benchmark's engine argument names, filled with its rows;
// nothing when the server's run is skipped.
std::optional<ProgramContext> companyOf(benchmark::State& state, const ProgramFolderFixture& folder)
{
    const int rows = static_cast<int>(state.range(0));
    ProgramContext context = folder.context();
    if (state.range(1) == 0) {
        state.SetLabel("sqlite");
    } else {
        state.SetLabel("postgresql");
        QString failure;
        const std::optional<ProgramContext> server = BenchTable::ServerCompany(context, &failure);
        if (!server) {
            state.SkipWithError(failure.toUtf8().constData());
            return std::nullopt;
        }
        context = *server;
    }
    BenchTable::Fill(context, rows);
    return context;
}

// A company of its own for each run on the server.
QString serverTaxNumber()
{
    static int runs = 0;
    return QStringLiteral("SCAN%1R%2").arg(QCoreApplication::applicationPid()).arg(++runs);
}

// The floor: what the database itself needs for one scan, in milliseconds each.
std::vector<double> floorSamples(const ProgramContext& context, const QString& payloadPattern, int first, int count)
{
    EngineShell connection(context);
    std::vector<double> samples;
    for (int next = first; next < first + count; ++next) {
        const QStringList fields = payloadPattern.arg(next).split(u',');
        const ReimbursementValues values {fields[3], fields[2], ReimbursementTimeNow(), QStringLiteral("0"), fields[6],
            fields[5], fields[4], QStringLiteral("张三")};
        const auto start = std::chrono::steady_clock::now();
        connection.database().transaction();
        connection.run(FindStatement, {values.invoiceNumber, values.invoiceCode});
        connection.run(RecordStatement,
            {values.invoiceNumber, values.invoiceCode, values.reimbursedAt, values.entryMethod, values.checkCode,
                values.invoiceDate, values.amount, values.reimburser});
        connection.database().commit();
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return samples;
}

}  // namespace

static void ScanPath(benchmark::State& state, const QString& payloadPattern)
{
    QTemporaryDir noDevices;
    const bool onServer = state.range(1) != 0;
    ProgramFolderFixture folder(
        onServer ? serverTaxNumber() : ProgramFolderFixture::DefaultTaxNumber, !onServer, !onServer);
    const std::optional<ProgramContext> company = companyOf(state, folder);
    if (!company)
        return;
    // One reimburser, as a provisioned folder has: a scan is recorded for him.
    QDir().mkpath(company->companyFolder());
    if (QFile reimbursers(company->reimburserListPath());
        !QFileInfo::exists(reimbursers.fileName()) && reimbursers.open(QIODevice::WriteOnly))
        reimbursers.write(Codec::toGb18030(QStringLiteral("张三\r\n")));
    FakeDialogs dialogs;
    DeskWindow form(*company, noDevices.path());
    form.loadReimbursers();
    form.show();
    QObject* window = DeskKeys::windowOf(&form);
    const QLabel* status = form.findChild<QLabel*>(QStringLiteral("scanStatusLabel"));
    const QLabel* number = form.findChild<QLabel*>(QStringLiteral("scannedNumberLabel"));
    const DeskStore* store = form.findChild<DeskStore*>(QStringLiteral("deskStore"));
    while (store->isBusy())
        QCoreApplication::processEvents();

    std::vector<double> samples;
    int next = 0;
    for (auto _ : state) {
        const QString invoiceNumber = QString::number(90000000 + next++);
        const QString payload = payloadPattern.arg(invoiceNumber);
        // The payload's keys arrive; only Enter's release is missing.
        state.PauseTiming();
        DeskKeys::type(window, payload);
        DeskKeys::send(window, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        DeskKeys::send(window, QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        // Waiting as the desk's own event loop waits: asleep until the store's answer arrives, never
        // spinning on a core that the store's thread and the server need.
        while (store->isBusy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (status->text() != QStringLiteral("报销成功!") || !number->text().endsWith(invoiceNumber)) {
            state.SkipWithError(("the scan was not recorded: " + status->text()).toUtf8().constData());
            break;
        }
    }
    const double median = BenchTable::Quantile(samples, 0.5);
    state.counters["median_ms"] = median;
    state.counters["p99_ms"] = BenchTable::Quantile(samples, 0.99);
    const std::vector<double> floor = floorSamples(*company, payloadPattern, 80000000, 2000);
    const double floorMedian = BenchTable::Quantile(floor, 0.5);
    state.counters["floor_median_ms"] = floorMedian;
    state.counters["floor_p99_ms"] = BenchTable::Quantile(floor, 0.99);
    state.counters["desk_per_floor"] = floorMedian > 0 ? median / floorMedian : 0;
    const std::vector<double> engine = RawScanFloorSamples(*company, payloadPattern, 70000000, 2000);
    const double engineMedian = BenchTable::Quantile(engine, 0.5);
    state.counters["engine_median_ms"] = engineMedian;
    state.counters["engine_p99_ms"] = BenchTable::Quantile(engine, 0.99);
    state.counters["desk_per_engine"] = engineMedian > 0 ? median / engineMedian : 0;
}
BENCHMARK_CAPTURE(ScanPath, invoice, QStringLiteral("01,10,999999999999,%1,88.50,20190401,12345678901234567890,A1B2,"))
    ->ArgNames({"rows", "server"})
    ->Args({10000, 0})
    ->Args({1000000, 0})
    ->Args({10000, 1})
    ->Args({1000000, 1})
    ->Iterations(2000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanPath, fully_digital, QStringLiteral("01,32,,999999999999%1,112.00,20230215,,74AE"))
    ->ArgNames({"rows", "server"})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Iterations(2000)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunBenchmarks<QApplication>(argc, argv);
}
