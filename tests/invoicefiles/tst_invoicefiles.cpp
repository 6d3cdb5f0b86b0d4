#include "invoicefiles/InvoiceFileReader.h"
#include "store/StoreSession.h"
#include "tests/invoicefiles/InvoiceFileFixtures.h"
#include "tests/support/EngineShell.h"
#include "tests/support/InvoiceKeyCases.h"
#include "tests/support/ProgramFolderFixture.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace InvoiceFileFixtures;

// Invoice files read by their QR code and recorded as a scan; bad files are
// reported and never stored.
class TestInvoiceFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fileIsRecordedOrReported_data();
    void fileIsRecordedOrReported();
    void secondReadingIsRefusedWithWhenAndForWhom();
    void keysThroughTheKeyRule_data();
    void keysThroughTheKeyRule();
    void everyFileOfAFolderIsListedWithItsOutcome();
    void aPhotoOfFortyMillionPixelsIsRead();

private:
    QString path(const QString& name) const { return files_.filePath(name); }
    QString pdf(const QString& name, const QList<std::optional<QString>>& pages) const
    {
        writePdf(path(name), pages);
        return path(name);
    }
    QString picture(const QString& name, const QImage& image, const char* format = nullptr) const
    {
        image.save(path(name), format);
        return path(name);
    }
    QString bytes(const QString& name, const QByteArray& content) const
    {
        writeBytes(path(name), content);
        return path(name);
    }
    QString encryptedPdf();

    QTemporaryDir files_;
};

void TestInvoiceFiles::initTestCase()
{
    QVERIFY(files_.isValid());
}

QString TestInvoiceFiles::encryptedPdf()
{
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (qpdf.isEmpty())
        return {};
    const QString plain = pdf(QStringLiteral("plain.pdf"), {OlderPayload});
    const QString locked = path(QStringLiteral("encrypted.pdf"));
    QProcess::execute(qpdf,
        {QStringLiteral("--encrypt"), QStringLiteral("user"), QStringLiteral("owner"), QStringLiteral("256"),
            QStringLiteral("--"), plain, locked});
    return QFile::exists(locked) ? locked : QString();
}

void TestInvoiceFiles::fileIsRecordedOrReported_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("outcome");  // the list's text
    QTest::addColumn<QString>("code");  // the stored row's key, when one is stored
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("amount");
    const QString recorded = QStringLiteral("报销成功");
    const QString notInvoice = QStringLiteral("不是发票");
    const QString unreadable = QStringLiteral("文件无法读取");
    const QString digital = QStringLiteral("24442000000012345678");
    const QString older = QStringLiteral("12345678");
    const QString olderCode = QStringLiteral("044031900111");
    const QString none;

    QTest::newRow("digital invoice PDF") << pdf(QStringLiteral("digital.pdf"), {DigitalPayload}) << recorded
                                         << QString() << digital << QStringLiteral("1060.00");
    QTest::newRow("older invoice PDF") << pdf(QStringLiteral("older.pdf"), {OlderPayload}) << recorded << olderCode
                                       << older << QStringLiteral("88.50");
    QTest::newRow("code on page 2") << pdf(QStringLiteral("page2.pdf"), {std::nullopt, OlderPayload}) << recorded
                                    << olderCode << older << QStringLiteral("88.50");
    QTest::newRow("PDF without a code") << pdf(QStringLiteral("nocode.pdf"), {std::nullopt}) << notInvoice << none
                                        << none << none;
    QTest::newRow("PDF with another code") << pdf(QStringLiteral("link.pdf"), {QStringLiteral("https://example.com/x")})
                                           << notInvoice << none << none << none;
    QList<std::optional<QString>> manyPages(200, std::nullopt);
    QTest::newRow("200 pages") << pdf(QStringLiteral("long.pdf"), manyPages) << notInvoice << none << none << none;

    QFile whole(pdf(QStringLiteral("whole.pdf"), {OlderPayload}));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QByteArray content = whole.readAll();
    QTest::newRow("truncated PDF") << bytes(QStringLiteral("truncated.pdf"), content.left(200)) << unreadable << none
                                   << none << none;
    QTest::newRow("damaged PDF") << bytes(QStringLiteral("damaged.pdf"), "%PDF-1.4\n" + QByteArray(4000, '\x07'))
                                 << unreadable << none << none << none;
    QTest::newRow("encrypted PDF") << encryptedPdf() << unreadable << none << none << none;

    const QImage code = printedCode(OlderPayload);
    QTest::newRow("photo turned 90°") << picture(QStringLiteral("turned90.png"), turned(code, 90)) << recorded
                                      << olderCode << older << QStringLiteral("88.50");
    QTest::newRow("photo tilted 10°") << picture(QStringLiteral("tilted.jpg"), turned(code, 10)) << recorded
                                      << olderCode << older << QStringLiteral("88.50");
    QTest::newRow("photo 120 px") << picture(QStringLiteral("small.png"), printedCode(DigitalPayload, 120)) << recorded
                                  << QString() << digital << QStringLiteral("1060.00");
    QTest::newRow("dim, noisy photo") << picture(QStringLiteral("dim.jpg"), dimAndNoisy(turned(code, 3), 25))
                                      << recorded << olderCode << older << QStringLiteral("88.50");
    QTest::newRow("picture named .pdf") << picture(QStringLiteral("picture.pdf"), code, "PNG") << recorded << olderCode
                                        << older << QStringLiteral("88.50");
    QImage blank(800, 600, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QTest::newRow("picture without a code")
        << picture(QStringLiteral("blank.png"), blank) << notInvoice << none << none << none;
    QTest::newRow("20000 × 20000 picture")
        << bytes(QStringLiteral("huge.png"), pngDeclaring(20000, 20000)) << unreadable << none << none << none;
    QTest::newRow("text named .png") << bytes(QStringLiteral("text.png"), "01,04,044031900111,12345678\n") << unreadable
                                     << none << none << none;
    QTest::newRow("empty file") << bytes(QStringLiteral("empty.jpg"), {}) << unreadable << none << none << none;

    const QByteArray xmlInvoice = xmlInvoiceOf(digital);
    QTest::newRow("数电票 XML") << bytes(QStringLiteral("digital.xml"), xmlInvoice) << recorded << QString() << digital
                                << QStringLiteral("1060.00");
    QTest::newRow("数电票 XML named .pdf") << bytes(QStringLiteral("xml.pdf"), xmlInvoice) << recorded << QString()
                                           << digital << QStringLiteral("1060.00");
    QTest::newRow("数电票 XML cut short") << bytes(QStringLiteral("short.xml"), xmlInvoice.left(xmlInvoice.size() / 2))
                                          << unreadable << none << none << none;
    QTest::newRow("数电票 XML without a number")
        << bytes(QStringLiteral("nonumber.xml"), xmlInvoiceOf(QString())) << notInvoice << none << none << none;
    QByteArray deep = xmlInvoice;
    deep.replace("<Header>", "<Header>" + QByteArray("<a>").repeated(100) + QByteArray("</a>").repeated(100));
    QTest::newRow("数电票 XML nested too deep")
        << bytes(QStringLiteral("deep.xml"), deep) << unreadable << none << none << none;
}

void TestInvoiceFiles::fileIsRecordedOrReported()
{
    QFETCH(QString, file);
    QFETCH(QString, outcome);
    QFETCH(QString, code);
    QFETCH(QString, number);
    QFETCH(QString, amount);
    if (file.isEmpty())
        QSKIP("qpdf is not installed: no encrypted PDF to read");

    ProgramFolderFixture folder;
    StoreSession store(folder.context());
    QElapsedTimer timer;
    timer.start();
    const InvoiceFileResult result =
        RecordInvoiceFile(folder.context(), store, file, ReadInvoiceFile(file), QStringLiteral("张三"));
    qInfo("%s: %lld ms", qPrintable(QFileInfo(file).fileName()), timer.elapsed());
    QCOMPARE(InvoiceFileOutcomeText(result), outcome);

    EngineShell connection(folder.databasePath());
    QSqlQuery rows =
        connection.run(QStringLiteral("SELECT 发票代码, 发票号码, 开票金额, 报销方式, 报销人 FROM 发票报销"));
    const QStringList log = folder.logLines();
    QVERIFY(!log.filter(QStringLiteral("发票文件：") + file).isEmpty());
    if (number.isEmpty()) {
        QVERIFY(!rows.next());
        return;
    }
    QVERIFY(rows.next());
    QCOMPARE(rows.value(0).toString(), code);
    QCOMPARE(rows.value(1).toString(), number);
    QCOMPARE(rows.value(2).toDouble(), amount.toDouble());
    QCOMPARE(rows.value(3).toInt(), 0);
    QCOMPARE(rows.value(4).toString(), QStringLiteral("张三"));
    QVERIFY(!rows.next());
}

void TestInvoiceFiles::secondReadingIsRefusedWithWhenAndForWhom()
{
    ProgramFolderFixture folder;
    const QString file = pdf(QStringLiteral("again.pdf"), {DigitalPayload});
    const InvoiceFileReading reading = ReadInvoiceFile(file);
    StoreSession store(folder.context());
    QVERIFY(RecordInvoiceFile(folder.context(), store, file, reading, QStringLiteral("张三")).isRecorded());
    const InvoiceFileResult again = RecordInvoiceFile(folder.context(), store, file, reading, QStringLiteral("李四"));
    QVERIFY(again.recording);
    QCOMPARE(int(again.recording->outcome), int(RecordOutcome::AlreadyRecorded));
    const QString text = InvoiceFileOutcomeText(again);
    QVERIFY2(text.startsWith(QStringLiteral("已报销 ")) && text.endsWith(QStringLiteral(" 张三")), qPrintable(text));
    QCOMPARE(again.recording->previous.reimbursedAt.left(10), QDate::currentDate().toString(Qt::ISODate));
}

void TestInvoiceFiles::keysThroughTheKeyRule_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("storedCode");
    QTest::addColumn<QString>("storedNumber");
    for (const InvoiceKeyCase& c : InvoiceKeyCases())
        QTest::newRow(c.name) << c.code << c.number << c.storedCode << c.storedNumber;
}

// A file's code carrying a key as written (quoted, so that blanks stay in it)
// is recorded as the key rule writes it, and the same invoice scanned plainly
// is then refused; a key that is no invoice's makes it no invoice.
void TestInvoiceFiles::keysThroughTheKeyRule()
{
    QFETCH(QString, code);
    QFETCH(QString, number);
    QFETCH(QString, storedCode);
    QFETCH(QString, storedNumber);
    const auto payload = [](const QString& c, const QString& n) {
        return QStringLiteral("01,10,\"%1\",\"%2\",88.50,20190401,1,").arg(c, n);
    };
    ProgramFolderFixture folder;
    StoreSession store(folder.context());
    const QString file = path(QStringLiteral("key.pdf"));
    const InvoiceFileResult result = RecordInvoiceFile(folder.context(), store, file,
        InvoiceFileReading::of(InvoiceFileReading::Kind::Payload, payload(code, number)), QStringLiteral("张三"));
    if (storedNumber.isEmpty()) {
        QCOMPARE(InvoiceFileOutcomeText(result), QStringLiteral("不是发票"));
        const EngineShell connection(folder.databasePath());
        QSqlQuery rows = connection.run(QStringLiteral("SELECT 1 FROM 发票报销"));
        QVERIFY(!rows.next());
        return;
    }
    QVERIFY(result.isRecorded());
    QCOMPARE(result.invoiceNumber, storedNumber);
    QVERIFY(store.find(storedCode, storedNumber));
    const InvoiceFileResult plain = RecordInvoiceFile(folder.context(), store, file,
        InvoiceFileReading::of(InvoiceFileReading::Kind::Payload, payload(storedCode, storedNumber)),
        QStringLiteral("李四"));
    QVERIFY(InvoiceFileOutcomeText(plain).startsWith(QStringLiteral("已报销")));
}

// A picked folder's files are all listed, whatever they are: those that are
// invoice files by content (whatever their names say) are read, the others
// skipped; a FIFO, a link that loops and a file without read permission are
// never opened.
void TestInvoiceFiles::everyFileOfAFolderIsListedWithItsOutcome()
{
    QTemporaryDir picked;
    writePdf(picked.filePath(QStringLiteral("a-invoice.pdf")), {OlderPayload});
    QCOMPARE(::mkfifo(QFile::encodeName(picked.filePath(QStringLiteral("b-fifo.pdf"))).constData(), 0644), 0);
    QVERIFY(QFile::link(picked.filePath(QStringLiteral("c-loop.pdf")), picked.filePath(QStringLiteral("c-loop.pdf"))));
    const QString secret = picked.filePath(QStringLiteral("d-secret.pdf"));
    writePdf(secret, {DigitalPayload});
    QVERIFY(QFile::setPermissions(secret, QFileDevice::Permissions()));
    QVERIFY(printedCode(PhotoPayload).save(picked.filePath(QStringLiteral("e-scan")), "WEBP"));
    writeBytes(picked.filePath(QStringLiteral("f-text.png")), "01,04,044031900111,12345678\n");
    writeBytes(picked.filePath(QStringLiteral("notes.txt")), "not an invoice file");
    writeBytes(picked.filePath(QStringLiteral("g-invoice.xml")), xmlInvoiceOf(QStringLiteral("24442000000087654321")));
    writeBytes(picked.filePath(QStringLiteral("h-settings.xml")), "<?xml version=\"1.0\"?><settings/>");

    const InvoiceFilesChosen chosen = InvoiceFilesIn({picked.path()});
    const auto names = [](const QStringList& files) {
        QStringList names;
        for (const QString& file : files)
            names << QFileInfo(file).fileName();
        return names;
    };
    QCOMPARE(names(chosen.toRead),
        (QStringList {"a-invoice.pdf", "b-fifo.pdf", "c-loop.pdf", "d-secret.pdf", "e-scan", "g-invoice.xml"}));
    QCOMPARE(names(chosen.skipped), (QStringList {"f-text.png", "h-settings.xml", "notes.txt"}));

    ProgramFolderFixture folder;
    StoreSession store(folder.context());
    QStringList outcomes;
    for (const QString& file : chosen.toRead)
        outcomes << InvoiceFileOutcomeText(
            RecordInvoiceFile(folder.context(), store, file, ReadInvoiceFile(file), QStringLiteral("张三")));
    QCOMPARE(outcomes.mid(0, 3), (QStringList {"报销成功", "文件无法读取", "文件无法读取"}));
    QCOMPARE(outcomes[4], QStringLiteral("报销成功"));
    QCOMPARE(outcomes[5], QStringLiteral("报销成功"));
    if (QFileInfo(secret).isReadable())
        QSKIP("this user reads every file (root): no file without read permission here");
    QCOMPARE(outcomes[3], QStringLiteral("文件无法读取（没有读取权限）"));
}

// The reader's promise is 40 million pixels: Qt's own allocation limit (128
// MiB by default) must not refuse a colour photo below it.
void TestInvoiceFiles::aPhotoOfFortyMillionPixelsIsRead()
{
    QImage photo(7000, 5700, QImage::Format_RGB32);  // 39.9 million pixels
    photo.fill(Qt::white);
    const QImage code = printedCode(OlderPayload);
    QPainter(&photo).drawImage(100, 100, code);
    const QString file = picture(QStringLiteral("forty.jpg"), photo);
    const InvoiceFileReading reading = ReadInvoiceFile(file);
    QCOMPARE(int(reading.kind), int(InvoiceFileReading::Kind::Payload));
}

QTEST_MAIN(TestInvoiceFiles)
#include "tst_invoicefiles.moc"
