// The desk's scan path: from the Enter key's release arriving at the desk
// window (its line break reaching the hidden memo) to the status line showing
// "报销成功!", against tables of 10,000 and 1,000,000 rows: for a VAT invoice
// (code and 8-digit number) and for a fully digital one (no code, 20 digits).
#include "desk/DeskWindow.h"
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

    std::vector<double> samples;
    int next = 0;
    for (auto _ : state) {
        const QString payload = payloadPattern.arg(90000000 + next++);
        // The payload's keys arrive; only Enter's release is missing.
        state.PauseTiming();
        DeskKeys::type(window, payload);
        DeskKeys::send(window, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        DeskKeys::send(window, QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (status->text() != QStringLiteral("报销成功!")) {
            state.SkipWithError("the scan was not recorded");
            break;
        }
    }
    state.counters["median_ms"] = BenchTable::Quantile(samples, 0.5);
    state.counters["p99_ms"] = BenchTable::Quantile(samples, 0.99);
}
BENCHMARK_CAPTURE(ScanPath, invoice, QStringLiteral("01,10,999999999999,%1,88.50,20190401,12345678901234567890,A1B2,"))
    ->Arg(10000)->Arg(1000000)->Iterations(2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanPath, fully_digital, QStringLiteral("01,32,,999999999999%1,112.00,20230215,,74AE"))
    ->Arg(1000000)->Iterations(2000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunBenchmarks<QApplication>(argc, argv);
}
