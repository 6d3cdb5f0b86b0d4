// Invoice files from file to stored row: a one-page invoice PDF, a 2,000 ×
// 1,500 photo holding an invoice's code, and a folder of 100 PDFs read and
// recorded one after another, as the desk's reader does.
#include "invoicefiles/InvoiceFileOutcome.h"
#include "invoicefiles/InvoiceFileReader.h"
#include "store/StoreSession.h"
#include "tests/invoicefiles/InvoiceFileFixtures.h"
#include "tests/support/BenchTable.h"
#include "tests/support/ProgramFolderFixture.h"
#include "tests/support/BenchMain.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace InvoiceFileFixtures;

namespace {

// A fully digital invoice of its own for each file, so that every one is stored.
QString digitalPayload(int serial)
{
    return QStringLiteral("01,32,,2444200000%1,1060.00,20240315,,A1B2,").arg(serial, 10, 10, QLatin1Char('0'));
}

// A photo of a desk: grey paper, the code small and a little turned in the middle.
QImage photoOf(const QString& payload)
{
    QImage photo(2000, 1500, QImage::Format_RGB32);
    photo.fill(QColor(200, 198, 190));
    QPainter painter(&photo);
    const QImage code = turned(printedCode(payload, 320), 8);
    painter.drawImage(QPoint(840, 590), code);
    painter.end();
    return dimAndNoisy(photo, 20);
}

// Reads and records each file, timing each from file to stored row.
void recordFiles(benchmark::State& state, const QStringList& files)
{
    ProgramFolderFixture folder;
    StoreSession store(folder.context());
    std::vector<double> samples;
    qsizetype next = 0;
    for (auto _ : state) {
        const QString& path = files[next++ % files.size()];
        const auto start = std::chrono::steady_clock::now();
        const InvoiceFileResult result = RecordInvoiceFile(folder.context(), store, path, ReadInvoiceFile(path), QStringLiteral("张三"));
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!result.isRecorded())
            state.SkipWithError("a file was not recorded");
    }
    state.counters["median_ms"] = BenchTable::Quantile(samples, 0.5);
    state.counters["p99_ms"] = BenchTable::Quantile(samples, 0.99);
}

constexpr int FileCount = 100;

}  // namespace

static void OnePagePdfToStoredRow(benchmark::State& state)
{
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < FileCount; ++i) {
        files.append(dir.filePath(QStringLiteral("%1.pdf").arg(i)));
        writePdf(files.last(), {digitalPayload(i)});
    }
    recordFiles(state, files);
}
BENCHMARK(OnePagePdfToStoredRow)->Iterations(FileCount)->Unit(benchmark::kMillisecond);

static void PhotoToStoredRow(benchmark::State& state)
{
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 30; ++i) {
        files.append(dir.filePath(QStringLiteral("%1.jpg").arg(i)));
        photoOf(digitalPayload(i)).save(files.last(), "JPEG", 90);
    }
    recordFiles(state, files);
}
BENCHMARK(PhotoToStoredRow)->Iterations(30)->Unit(benchmark::kMillisecond);

static void FolderOf100Pdfs(benchmark::State& state)
{
    QTemporaryDir dir;
    for (int i = 0; i < FileCount; ++i)
        writePdf(dir.filePath(QStringLiteral("%1.pdf").arg(i, 3, 10, QLatin1Char('0'))), {digitalPayload(i)});
    for (auto _ : state) {
        ProgramFolderFixture folder;
        StoreSession store(folder.context());
        int recorded = 0;
        for (const QString& path : InvoiceFilesIn({dir.path()}).toRead)
            recorded += RecordInvoiceFile(folder.context(), store, path, ReadInvoiceFile(path), QStringLiteral("张三")).isRecorded();
        if (recorded != FileCount)
            state.SkipWithError("not every file was recorded");
    }
}
BENCHMARK(FolderOf100Pdfs)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunBenchmarks<QGuiApplication>(argc, argv);
}
