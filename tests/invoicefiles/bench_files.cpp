// Invoice files from file to stored row: a one-page invoice PDF, a one-page
// OFD (beside the bare decode of its code's image, the floor), a 2,000 ×
// 1,500 photo holding an invoice's code, and a folder of 100 PDFs read and
// recorded one after another, as the desk's reader does; and the share of
// reading a sealed OFD that checking its seal takes (goal: at most 10 %).
#include "invoicefiles/InvoiceFileOutcome.h"
#include "invoicefiles/InvoiceFileReader.h"
#include "invoicefiles/OfdPackage.h"
#include "invoicefiles/OfdSeal.h"
#include "invoicefiles/SealSignature.h"
#include "store/StoreSession.h"
#include "tests/invoicefiles/InvoiceFileFixtures.h"
#include "tests/invoicefiles/OfdFixtures.h"
#include "tests/support/BenchMain.h"
#include "tests/support/BenchTable.h"
#include "tests/support/ProgramFolderFixture.h"

#include <QBuffer>
#include <QFileInfo>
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

// The real OFD invoice made out anew with a number of its own, its code
// drawn one pixel per module without a quiet zone, as issuers draw it.
QByteArray codeImage(int serial)
{
    const QString payload =
        QStringLiteral("01,10,050001700111,%1,10000.00,20200805,16630282980991510014,7257,").arg(12230000 + serial);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    qrCode(payload, 0).save(&buffer, "PNG");
    return png;
}

OfdFixtures::Parts ofdOf(int serial)
{
    OfdFixtures::Parts parts = OfdFixtures::realParts();
    parts[QStringLiteral("Doc_0/Res/qrcode.png")] = codeImage(serial);
    OfdFixtures::replace(parts, OfdFixtures::Attachment, "<fp:InvoiceNo>12235358<",
        "<fp:InvoiceNo>" + QByteArray::number(12230000 + serial) + "<");
    return parts;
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
        const InvoiceFileResult result =
            RecordInvoiceFile(folder.context(), store, path, ReadInvoiceFile(path), QStringLiteral("张三"));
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

// The floor: decoding the code's image alone, as the reader hands it to ZXing.
double medianDecodeMs(const QByteArray& png)
{
    std::vector<double> samples;
    for (int i = 0; i < 50; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (InvoicePayloadInImage(QImage::fromData(png)).isEmpty())
            return -1;
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return BenchTable::Quantile(samples, 0.5);
}

static void OnePageOfdToStoredRow(benchmark::State& state)
{
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < FileCount; ++i) {
        files.append(dir.filePath(QStringLiteral("%1.ofd").arg(i)));
        OfdFixtures::writeOfd(files.last(), ofdOf(i));
    }
    recordFiles(state, files);
    const double floor = medianDecodeMs(codeImage(0));
    state.counters["floor_ms"] = floor;
    state.counters["ratio"] = state.counters["median_ms"] / floor;
}
BENCHMARK(OnePageOfdToStoredRow)->Iterations(FileCount)->Unit(benchmark::kMillisecond);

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
            recorded += RecordInvoiceFile(folder.context(), store, path, ReadInvoiceFile(path), QStringLiteral("张三"))
                            .isRecorded();
        if (recorded != FileCount)
            state.SkipWithError("not every file was recorded");
    }
}
BENCHMARK(FolderOf100Pdfs)->Iterations(3)->Unit(benchmark::kMillisecond);

template <typename Work>
double millisecondsOf(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A real sealed OFD read whole (as the desk reads it) beside its seal's
// check alone (every sealed part unpacked and its SM3 digest compared): two
// whose code is not decoded (JBIG2, none), so that reading is XML alone, and
// one whose PNG code is decoded.
static void SealCheckShareOfAnOfd(benchmark::State& state)
{
    const QString name = QStringList {
        OfdFixtures::SealedOfd, OfdFixtures::XbrlOfd, QFileInfo(OfdFixtures::realOfdPath()).fileName()}[state.range(0)];
    const QString path = OfdFixtures::fixturePath(name);
    const QByteArray bytes = OfdFixtures::fixture(path);
    std::vector<double> reads;
    std::vector<double> seals;
    std::vector<double> signatures;  // of which the SM2 signature value alone
    for (auto _ : state) {
        reads.push_back(millisecondsOf([&] {
            if (ReadInvoiceFile(path).seal.state != FileSeal::State::Valid)
                state.SkipWithError("the seal did not verify");
        }));
        OfdPackage package(bytes);
        seals.push_back(millisecondsOf([&] { CheckOfdSeal(package); }));
        const QByteArray value = package.part(QStringLiteral("Doc_0/Signs/Sign_0/SignedValue.dat"));
        const QByteArray xml = package.part(QStringLiteral("Doc_0/Signs/Sign_0/Signature.xml"));
        signatures.push_back(millisecondsOf([&] { VerifySealSignature(value, xml); }));
    }
    const double read = BenchTable::Quantile(reads, 0.5);
    const double seal = BenchTable::Quantile(seals, 0.5);
    state.counters["read_ms"] = read;
    state.counters["seal_ms"] = seal;
    state.counters["sm2_ms"] = BenchTable::Quantile(signatures, 0.5);
    state.counters["seal_share_pct"] = 100 * seal / read;
    state.SetLabel(name.toStdString() + ", goal: seal_share_pct <= 10");
}
BENCHMARK(SealCheckShareOfAnOfd)->DenseRange(0, 2)->Iterations(200)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunBenchmarks<QGuiApplication>(argc, argv);
}
