// The desk's scan path: from the Enter key's release arriving at the desk
// window to the status line showing "报销成功!" for that invoice, against
// tables of 10,000 and 1,000,000 rows: for a VAT invoice (code and 8-digit
// number) and for a fully digital one (no code, 20 digits). Beside it the
// floor on the same file: a bare look-up, insert and commit through one kept
// connection, and the desk's median as a multiple of the floor's.
#include "desk/DeskStore.h"
#include "desk/DeskWindow.h"
#include "invoice/InvoiceFields.h"
#include "store/DatabaseConnection.h"
#include "store/Reimbursements.h"
#include "tests/desk/DeskKeys.h"
#include "tests/support/BenchTable.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/ProgramFolderFixture.h"
#include "tests/support/BenchMain.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// The floor: what the database itself needs for one scan, in milliseconds each.
std::vector<double> floorSamples(const ProgramContext& context, const QString& payloadPattern, int first, int count)
{
    DatabaseConnection connection(context);
    std::vector<double> samples;
    for (int next = first; next < first + count; ++next) {
        const QStringList fields = payloadPattern.arg(next).split(u',');
        const ReimbursementValues values{fields[3], fields[2], ReimbursementTimeNow(), QStringLiteral("0"),
                                         fields[6], fields[5], fields[4], QStringLiteral("张三")};
        const auto start = std::chrono::steady_clock::now();
        connection.begin();
        FindReimbursement(connection, values.invoiceCode, values.invoiceNumber);
        RecordReimbursement(connection, values);
        connection.commit();
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return samples;
}

}  // namespace

static void ScanPath(benchmark::State& state, const QString& payloadPattern)
{
    QTemporaryDir noDevices;
    ProgramFolderFixture folder;
    BenchTable::Fill(folder.context(), static_cast<int>(state.range(0)));
    FakeDialogs dialogs;
    DeskWindow form(folder.context(), noDevices.path());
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
        while (store->isBusy())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (status->text() != QStringLiteral("报销成功!") || !number->text().endsWith(invoiceNumber)) {
            state.SkipWithError("the scan was not recorded");
            break;
        }
    }
    const double median = BenchTable::Quantile(samples, 0.5);
    state.counters["median_ms"] = median;
    state.counters["p99_ms"] = BenchTable::Quantile(samples, 0.99);
    const double floor = BenchTable::Quantile(floorSamples(folder.context(), payloadPattern, 80000000, 2000), 0.5);
    state.counters["floor_median_ms"] = floor;
    state.counters["desk_per_floor"] = floor > 0 ? median / floor : 0;
}
BENCHMARK_CAPTURE(ScanPath, invoice, QStringLiteral("01,10,999999999999,%1,88.50,20190401,12345678901234567890,A1B2,"))
    ->Arg(10000)->Arg(1000000)->Iterations(2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanPath, fully_digital, QStringLiteral("01,32,,999999999999%1,112.00,20230215,,74AE"))
    ->Arg(1000000)->Iterations(2000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunBenchmarks<QApplication>(argc, argv);
}
