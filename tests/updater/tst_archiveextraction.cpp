/*
 * Runs ExtractArchive() on archives built for each case and checks both the reason for a refusal
 * and what is on disk afterwards. init() gives every test function and data row a fresh folder
 * with the archive path and an empty temp/ in it. The cases write their archive to archive_,
 * extract through extractionFailure(), which turns an UpdaterError into text, and list the result
 * with everythingBelow(). An empty list after a refusal shows that the archive was turned down
 * before any entry was written.
 */
#include "tests/support/TestFiles.h"
#include "tests/updater/TestPackages.h"
#include "updater/ArchiveExtraction.h"
#include "updater/UpdaterError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Lists all that lies below the folder, as relative paths. The iterator gives no fixed order, so
// the result is sorted to be comparable with a literal list. Hidden and System make dot files and
// dangling links show up as well; without them a stray entry could go unnoticed.
QStringList everythingBelow(const QString& folder)
{
    QStringList found;
    QDirIterator it(
        folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

// Why the extraction failed; an empty text when it succeeded.
QString extractionFailure(const QString& archive, const QString& folder, const ExtractionLimits& limits = {})
{
    try {
        ExtractArchive(archive, folder, limits);
        return QString();
    } catch (const UpdaterError& error) {
        return error.message().isEmpty() ? QStringLiteral("failed without a reason") : error.message();
    }
}

}  // namespace

// Extraction of the update package with libzip into the temporary folder.
class TestArchiveExtraction : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row.
    void init();
    void extractsTheTreeBelowTheFolder();
    void keepsExecutableBits();
    void refusesEntriesOutsideTheFolder_data();
    void refusesEntriesOutsideTheFolder();
    void refusesWhatIsNoArchive_data();
    void refusesWhatIsNoArchive();
    void limits_data();
    void limits();
    void limitsGrowWithThePackageSize();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString archive_;
    QString temp_;
};

void TestArchiveExtraction::init()
{
    // Assigning the new folder destroys the previous QTemporaryDir, which removes the files of the
    // case before.
    dir_ = std::make_unique<QTemporaryDir>();
    archive_ = dir_->filePath(QStringLiteral("pkg.zip"));
    temp_ = dir_->filePath(QStringLiteral("temp/"));
    QDir().mkpath(temp_);
}

void TestArchiveExtraction::extractsTheTreeBelowTheFolder()
{
    // x/y has no folder entry of its own, so its parents have to be created on the way. The name
    // with a backslash has to come out as style.txt in the folder win, not as one file called
    // win\style.txt.
    QVERIFY(ZipBuilder()
                .file(QStringLiteral("readme.txt"), "readme 2")
                .folder(QStringLiteral("database"))
                .file(QStringLiteral("database/fpbx.db"), "db 2")
                .file(QStringLiteral("x/y/deep.txt"), "deep")
                .file(QStringLiteral("win\\style.txt"), "backslash")
                .file(QStringLiteral("说明.txt"), "chinese name")
                .write(archive_));

    const QString failure = extractionFailure(archive_, temp_);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // The expected list is in the order of QStringList::sort(), by character code, which puts the
    // Chinese name last.
    QCOMPARE(everythingBelow(temp_),
        QStringList({"database", "database/fpbx.db", "readme.txt", "win", "win/style.txt", "x", "x/y", "x/y/deep.txt",
            "说明.txt"}));
    QCOMPARE(ReadTestFile(temp_ + "database/fpbx.db"), QByteArray("db 2"));
    QCOMPARE(ReadTestFile(temp_ + "x/y/deep.txt"), QByteArray("deep"));
}

void TestArchiveExtraction::keepsExecutableBits()
{
    // The literal is split after \x7f because E is a hexadecimal digit: written as one piece, the
    // escape would take in the E of ELF.
    QVERIFY(ZipBuilder()
                .file(QStringLiteral("Fphx"),
                    "\x7f"
                    "ELF",
                    0755)
                .file(QStringLiteral("notes.txt"), "text", 0644)
                .write(archive_));
    QCOMPARE(extractionFailure(archive_, temp_), QString());
    QVERIFY(QFileInfo(temp_ + "Fphx").isExecutable());
    QVERIFY(!QFileInfo(temp_ + "notes.txt").isExecutable());
}

void TestArchiveExtraction::refusesEntriesOutsideTheFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("asLink");

    QTest::newRow("parent step") << "../x" << false;
    // The path enters a, steps back, and then steps out: a/../../x comes to ../x. A check of the
    // first part alone would let it pass.
    QTest::newRow("parent step inside") << "a/../../x" << false;
    QTest::newRow("absolute") << "/x" << false;
    // Backslashes count as separators, so these names have to be refused like their forms with
    // slashes.
    QTest::newRow("parent step with backslash") << "..\\x" << false;
    QTest::newRow("absolute with backslash") << "\\x" << false;
    QTest::newRow("drive letter") << "C:/x" << false;
    // The name is harmless here; it is the link's target, ../../outside, that leaves the folder.
    QTest::newRow("link pointing outside") << "evil" << true;
}

void TestArchiveExtraction::refusesEntriesOutsideTheFolder()
{
    QFETCH(QString, name);
    QFETCH(bool, asLink);
    // A harmless entry first: it must not be written either.
    ZipBuilder builder;
    builder.file(QStringLiteral("readme.txt"), "first entry");
    if (asLink)
        builder.link(name, QStringLiteral("../../outside"));
    else
        builder.file(name, "escaped");
    QVERIFY(builder.write(archive_));

    // Refused, with a reason.
    QVERIFY(!extractionFailure(archive_, temp_).isEmpty());

    // readme.txt comes first in the archive, so an empty folder shows that the bad entry was found
    // before the writing began.
    QCOMPARE(everythingBelow(temp_), QStringList());
    // temp_ is the folder temp/ inside dir_, so ../x would have landed here.
    QVERIFY(!QFileInfo::exists(dir_->filePath(QStringLiteral("x"))));
}

void TestArchiveExtraction::refusesWhatIsNoArchive_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not a zip") << QByteArray("Rar!\x1a\x07\x00 not a zip");
    QTest::newRow("empty file") << QByteArray();
    // The headers and the end record alone take 108 bytes with this name (30 + 5, 46 + 5 and 22),
    // so the first 100 bytes never reach the end record that a ZIP reader starts from.
    QTest::newRow("cut short") << ZipBuilder().file(QStringLiteral("a.txt"), QByteArray(5000, 'a')).bytes().left(100);
}

void TestArchiveExtraction::refusesWhatIsNoArchive()
{
    QFETCH(QByteArray, content);
    QFile file(archive_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    QVERIFY(!extractionFailure(archive_, temp_).isEmpty());
    QCOMPARE(everythingBelow(temp_), QStringList());
}

// setting is a small language that limits() reads: "entry N" and "total N" set one limit, "no
// room" asks for more free space than there can be, and an empty text keeps the default limits.
void TestArchiveExtraction::limits_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("refusal");  // a part of the reason; empty when extracted

    constexpr qint64 MiB = 1024 * 1024;
    // Two entries of 600 bytes tell the two limits apart: each is within 1000, but together they
    // make 1200.
    const QByteArray twoSmall = ZipBuilder()
                                    .file(QStringLiteral("a.txt"), QByteArray(600, 'a'))
                                    .file(QStringLiteral("b.txt"), QByteArray(600, 'b'))
                                    .bytes();
    QTest::newRow("entry within the limit") << twoSmall << "entry 1000"
                                            << "";
    QTest::newRow("entry above the limit") << twoSmall << "entry 500"
                                           << "larger than 500 bytes";
    QTest::newRow("total above the limit") << twoSmall << "total 1000"
                                           << "more than 1000 bytes";
    // Zeros deflate at about 1000 : 1, far above the ratio allowed. The next row has the same kind
    // of content in 512 KiB and has to pass, so the ratio counts only for larger entries.
    QTest::newRow("a large entry compressed above 200 : 1")
        << ZipBuilder().file(QStringLiteral("zeros.bin"), QByteArray(2 * MiB, '\0')).bytes() << ""
        << "200 : 1";
    QTest::newRow("a small entry may compress well")
        << ZipBuilder().file(QStringLiteral("zeros.bin"), QByteArray(512 * 1024, '\0')).bytes() << ""
        << "";
    QTest::newRow("no room left on the file system") << twoSmall << "no room"
                                                     << "bytes free";
    // The headers say 1000 bytes while the data unpacks to 307200. The declared sizes pass every
    // limit, so the lie can only be noticed while unpacking.
    QTest::newRow("entry larger than it declares")
        << WithDeclaredSize(ZipBuilder().file(QStringLiteral("a.txt"), QByteArray(300 * 1024, 'a')).bytes(), 1000) << ""
        << "grows past its declared size";
}

void TestArchiveExtraction::limits()
{
    QFETCH(QByteArray, archive);
    QFETCH(QString, setting);
    QFETCH(QString, refusal);
    WriteTestFile(archive_, archive);
    ExtractionLimits limits;
    // Both prefixes have six characters, so mid(6) leaves the number: "entry 500" gives 500.
    if (setting.startsWith(QLatin1String("entry ")))
        limits.maxEntryBytes = setting.mid(6).toLongLong();
    if (setting.startsWith(QLatin1String("total ")))
        limits.maxTotalBytes = setting.mid(6).toLongLong();
    // The whole file system as margin: never room, however much other tests free meanwhile.
    if (setting == QLatin1String("no room"))
        limits.freeSpaceMarginBytes = QStorageInfo(temp_).bytesTotal();

    const QString failure = extractionFailure(archive_, temp_, limits);

    if (refusal.isEmpty()) {
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        return;
    }
    // The reason has to match as well, so a refusal on some other ground does not pass for the
    // expected one.
    QVERIFY2(failure.contains(refusal), qPrintable(failure));
    // Refused from the declared sizes, before anything was written; an entry
    // that lies is stopped at its declared size.
    if (!refusal.startsWith(QLatin1String("grows")))
        QCOMPARE(everythingBelow(temp_), QStringList());
    else
        QVERIFY(QFileInfo(temp_ + "a.txt").size() <= 1000);
}

// Four times 200 MiB would be only 800 MiB, yet 1024 MiB is expected, so small packages keep a
// minimum. At 500 MiB the limit has grown to four times the package, 2000 MiB.
void TestArchiveExtraction::limitsGrowWithThePackageSize()
{
    constexpr qint64 MiB = 1024 * 1024;
    QCOMPARE(ExtractionLimits::ForPackagesUpTo(200 * MiB).maxTotalBytes, 1024 * MiB);
    QCOMPARE(ExtractionLimits::ForPackagesUpTo(200 * MiB).maxEntryBytes, 1024 * MiB);
    QCOMPARE(ExtractionLimits::ForPackagesUpTo(500 * MiB).maxTotalBytes, 2000 * MiB);
}

QTEST_GUILESS_MAIN(TestArchiveExtraction)
#include "tst_archiveextraction.moc"
