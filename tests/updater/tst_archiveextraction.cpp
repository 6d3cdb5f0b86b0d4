#include "tests/support/TestFiles.h"
#include "tests/updater/TestPackages.h"
#include "updater/ArchiveExtraction.h"
#include "updater/UpdaterError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList everythingBelow(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

// Why the extraction failed; an empty text when it succeeded.
QString extractionFailure(const QString& archive, const QString& folder)
{
    try {
        ExtractArchive(archive, folder);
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
    void init();
    void extractsTheTreeBelowTheFolder();
    void keepsExecutableBits();
    void refusesEntriesOutsideTheFolder_data();
    void refusesEntriesOutsideTheFolder();
    void refusesWhatIsNoArchive_data();
    void refusesWhatIsNoArchive();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString archive_;
    QString temp_;
};

void TestArchiveExtraction::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    archive_ = dir_->filePath(QStringLiteral("pkg.zip"));
    temp_ = dir_->filePath(QStringLiteral("temp/"));
    QDir().mkpath(temp_);
}

void TestArchiveExtraction::extractsTheTreeBelowTheFolder()
{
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

    QCOMPARE(everythingBelow(temp_),
             QStringList({"database", "database/fpbx.db", "readme.txt", "win", "win/style.txt", "x", "x/y",
                          "x/y/deep.txt", "说明.txt"}));
    QCOMPARE(ReadTestFile(temp_ + "database/fpbx.db"), QByteArray("db 2"));
    QCOMPARE(ReadTestFile(temp_ + "x/y/deep.txt"), QByteArray("deep"));
}

void TestArchiveExtraction::keepsExecutableBits()
{
    QVERIFY(ZipBuilder()
                .file(QStringLiteral("Fphx"), "\x7f" "ELF", 0755)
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
    QTest::newRow("parent step inside") << "a/../../x" << false;
    QTest::newRow("absolute") << "/x" << false;
    QTest::newRow("parent step with backslash") << "..\\x" << false;
    QTest::newRow("absolute with backslash") << "\\x" << false;
    QTest::newRow("drive letter") << "C:/x" << false;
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

    QCOMPARE(everythingBelow(temp_), QStringList());
    QVERIFY(!QFileInfo::exists(dir_->filePath(QStringLiteral("x"))));
}

void TestArchiveExtraction::refusesWhatIsNoArchive_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not a zip") << QByteArray("Rar!\x1a\x07\x00 not a zip");
    QTest::newRow("empty file") << QByteArray();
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

QTEST_GUILESS_MAIN(TestArchiveExtraction)
#include "tst_archiveextraction.moc"
