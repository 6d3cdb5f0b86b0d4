/*
 * Checks ReplaceFile() on real files in a temporary folder: the content, the permissions, missing
 * parent folders, and what remains after a failure. The cases share dir_, but each uses file names
 * of its own, so what an earlier case left behind does not disturb a later one.
 */
#include "tests/support/TestFiles.h"
#include "update/FileReplacement.h"
#include "update/UpdateError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Installed files are replaced whole: a copy under a temporary name, synced,
// renamed over the old file.
class TestFileReplacement : public QObject {
    Q_OBJECT
private slots:
    void replacesAndKeepsTheOldFileForItsReaders();
    void createsMissingFoldersAndTakesThePermissions();
    void failureLeavesTheTargetAsItWas();

private:
    QTemporaryDir dir_;
};

void TestFileReplacement::replacesAndKeepsTheOldFileForItsReaders()
{
    const QString source = dir_.filePath(QStringLiteral("temp/Update"));
    const QString target = dir_.filePath(QStringLiteral("Update"));
    WriteTestFile(source, "new updater");
    WriteTestFile(target, "old updater");
    // Opened before the replacement, so the handle stays bound to the old file. After a rename
    // over the name it still reads "old updater"; an overwrite in place would show it the new
    // bytes.
    QFile reader(target);
    QVERIFY(reader.open(QIODevice::ReadOnly));

    ReplaceFile(source, target);

    QCOMPARE(ReadTestFile(target), QByteArray("new updater"));
    QCOMPARE(reader.readAll(), QByteArray("old updater"));
    QCOMPARE(ReadTestFile(source), QByteArray("new updater"));  // the source stays for the caller to remove
    // Hidden files are listed too, so a temporary copy left beside the target would show. The
    // source is not in the list because it lies in temp/.
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"Update"});
}

void TestFileReplacement::createsMissingFoldersAndTakesThePermissions()
{
    const QString source = dir_.filePath(QStringLiteral("pkg/Fphx"));
    const QString target = dir_.filePath(QStringLiteral("new/folder/Fphx"));
    WriteTestFile(source, "desk");
    QFile(source).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    ReplaceFile(source, target);

    QCOMPARE(ReadTestFile(target), QByteArray("desk"));
    QVERIFY(QFileInfo(target).isExecutable());
}

void TestFileReplacement::failureLeavesTheTargetAsItWas()
{
    const QString source = dir_.filePath(QStringLiteral("pkg/readme.txt"));
    WriteTestFile(source, "new");
    // A folder that holds a file cannot be replaced by a file.
    const QString target = dir_.filePath(QStringLiteral("blocked/readme.txt"));
    // The target name itself becomes a folder here.
    WriteTestFile(target + QStringLiteral("/inside"), "kept");

    QVERIFY_THROWS_EXCEPTION(UpdateError, ReplaceFile(source, target));
    QVERIFY_THROWS_EXCEPTION(UpdateError, ReplaceFile(dir_.filePath(QStringLiteral("missing")), target));

    QCOMPARE(ReadTestFile(target + QStringLiteral("/inside")), QByteArray("kept"));
    // Lists the parent folder, where a copy under a temporary name would remain after either
    // failed call.
    QCOMPARE(QDir(dir_.filePath(QStringLiteral("blocked")))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList {"readme.txt"});
}

QTEST_GUILESS_MAIN(TestFileReplacement)
#include "tst_filereplacement.moc"
