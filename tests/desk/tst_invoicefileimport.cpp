#include "desk/InvoiceFileImport.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>

// The thread that reads invoice files, with a reader that takes as long as the
// test lets it: a big page can take longer than a window may take to close.
class InvoiceFileImportTest : public QObject {
    Q_OBJECT

    // A reader that tells when it starts and returns when released.
    struct HeldReader {
        QSemaphore started, release;
        std::atomic_int calls = 0;
        std::atomic_bool returned = false;

        InvoiceFileImport::Reader reader()
        {
            return [this](const QString& path) {
                ++calls;
                started.release();
                release.tryAcquire(1, 20'000);
                returned = true;
                return InvoiceFileReading::of(InvoiceFileReading::Kind::Payload, path);
            };
        }
    };

private slots:
    void readsInOrder();
    void stopDuringASlowFileAbandonsIt();
    void stopKeepsAFileThatEndsInTime();
};

void InvoiceFileImportTest::readsInOrder()
{
    InvoiceFileImport import(
        nullptr, [](const QString& path) { return InvoiceFileReading::of(InvoiceFileReading::Kind::NoInvoice, path); });
    QSignalSpy read(&import, &InvoiceFileImport::fileRead);
    QSignalSpy finished(&import, &InvoiceFileImport::finished);
    import.add({QStringLiteral("a.pdf"), QStringLiteral("b.pdf")});
    import.add({QStringLiteral("c.png")});
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(read.size(), 3);
    QCOMPARE(read[0][0].toString(), QStringLiteral("a.pdf"));
    QCOMPARE(read[2][0].toString(), QStringLiteral("c.png"));
    QVERIFY(!import.isRunning());
}

// Closing while a file is read does not wait for the reading: the owner is
// gone before the reader returns, the files after it are never read, and the
// reading that comes back later goes nowhere.
void InvoiceFileImportTest::stopDuringASlowFileAbandonsIt()
{
    auto reader = std::make_shared<HeldReader>();
    int handedOver = 0;
    {
        auto import = std::make_unique<InvoiceFileImport>(nullptr, reader->reader());
        connect(import.get(), &InvoiceFileImport::fileRead, this, [&] { ++handedOver; });
        import->add({QStringLiteral("big.pdf"), QStringLiteral("next.pdf")});
        QVERIFY(reader->started.tryAcquire(1, 10'000));
        import.reset();
        QVERIFY2(!reader->returned, "the owner waited for the reading to end");
    }
    reader->release.release();
    QTRY_VERIFY(reader->returned);
    QTest::qWait(50);  // any event the thread posted is delivered or dropped
    QCOMPARE(handedOver, 0);
    QCOMPARE(reader->calls.load(), 1);
}

void InvoiceFileImportTest::stopKeepsAFileThatEndsInTime()
{
    auto reader = std::make_shared<HeldReader>();
    InvoiceFileImport import(nullptr, reader->reader());
    QSignalSpy read(&import, &InvoiceFileImport::fileRead);
    import.add({QStringLiteral("small.pdf")});
    QVERIFY(reader->started.tryAcquire(1, 10'000));
    reader->release.release();
    import.stop();
    QTRY_COMPARE(read.size(), 1);
    QCOMPARE(read[0][0].toString(), QStringLiteral("small.pdf"));
    QCOMPARE(reader->calls.load(), 1);
    QVERIFY(!import.isRunning());
}

QTEST_GUILESS_MAIN(InvoiceFileImportTest)
#include "tst_invoicefileimport.moc"
