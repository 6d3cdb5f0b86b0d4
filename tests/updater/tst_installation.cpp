/*
 * Runs InstallFromTemp against a real temporary folder that plays the program folder, with a temp/
 * folder inside it that holds the new files. The tests lay out one or both sides with
 * WriteTestFile, call install() and read the result back. What stays behind in temp/ counts as
 * much as what arrived, since leftovers are part of the expected result. init() builds a fresh
 * folder before each test, so no files carry over from one test to the next. One test calls
 * ListFolder directly instead of installing.
 */
#include "tests/support/TestFiles.h"
#include "updater/Installation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The two-level walk that moves temp/ into the program folder.
class TestInstallation : public QObject {
    Q_OBJECT
private slots:
    void init();
    void replacesFilesAndLeavesTheUpdater();
    void longNamesOnlyEmptiesTemp();
    void shortTopLevelNameStays();
    void deeperFolderIsCopiedButStays();
    void fileInUseIsSkipped();
    void emptyTempIsRemoved();
    void missingTempDoesNothing();
    void listFolderSeesEverything();
    void replacesWholeFilesByRenaming();
    void unwritableTargetIsReported();

private:
    QString prog(const QString& relative = QString()) const { return dir_->filePath(relative); }
    QString temp(const QString& relative = QString()) const { return dir_->filePath("temp/" + relative); }
    // The files that could not be installed.
    QStringList install() { return InstallFromTemp(temp(), dir_->path(), QStringLiteral("Fphx")); }
    // Held by pointer so that init() can swap in a new folder; destroying the old object deletes
    // its folder from disk.
    std::unique_ptr<QTemporaryDir> dir_;
};

// Creates temp/ empty, so the empty case needs no setup of its own and the missing case has to
// delete the folder first.
void TestInstallation::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QDir().mkpath(temp());
}

void TestInstallation::replacesFilesAndLeavesTheUpdater()
{
    WriteTestFile(prog("readme.txt"), "old readme");
    WriteTestFile(prog("database/fpbx.db"), "old template");
    WriteTestFile(prog("Update"), "running updater");
    WriteTestFile(temp("Update"), "new updater");
    WriteTestFile(temp("readme.txt"), "new readme");
    WriteTestFile(temp("database/fpbx.db"), "new template");

    // An empty list means no file failed. The updater that stays in temp/ is not reported as a
    // failure.
    QCOMPARE(install(), QStringList());

    QCOMPARE(ReadTestFile(prog("readme.txt")), QByteArray("new readme"));
    QCOMPARE(ReadTestFile(prog("database/fpbx.db")), QByteArray("new template"));
    QCOMPARE(ReadTestFile(prog("Update")), QByteArray("running updater"));
    QCOMPARE(ReadTestFile(temp("Update")), QByteArray("new updater"));
    QVERIFY(!QFileInfo::exists(temp("readme.txt")));
    // The subfolder goes once its only file has moved, while temp/ itself stays because Update is
    // still in it.
    QVERIFY(!QFileInfo::exists(temp("database")));
    QVERIFY(QFileInfo(temp()).isDir());
}

void TestInstallation::longNamesOnlyEmptiesTemp()
{
    WriteTestFile(temp("readme.txt"), "r");
    WriteTestFile(temp("模板.xls"), "template");
    // Four bytes long, like "Tool" in the next test, yet installed: it is the desk name that
    // install() passes to InstallFromTemp.
    WriteTestFile(temp("Fphx"), "desk");

    install();

    QCOMPARE(ReadTestFile(prog("readme.txt")), QByteArray("r"));
    QCOMPARE(ReadTestFile(prog("模板.xls")), QByteArray("template"));
    QCOMPARE(ReadTestFile(prog("Fphx")), QByteArray("desk"));
    QVERIFY(!QFileInfo::exists(temp()));
}

void TestInstallation::shortTopLevelNameStays()
{
    WriteTestFile(temp("a.db"), "short");
    WriteTestFile(temp("Tool"), "four bytes, not the desk");
    // Two characters of two bytes each in GB18030 make four, as long as "a.db"; in UTF-8 they
    // would be six. With ".xls" added, as in the test above, the name has eight bytes and is
    // moved.
    WriteTestFile(temp("模板"), "four bytes in GB18030");

    install();

    QVERIFY(!QFileInfo::exists(prog("a.db")));
    QVERIFY(!QFileInfo::exists(prog("模板")));
    QVERIFY(!QFileInfo::exists(prog("Tool")));
    QCOMPARE(ReadTestFile(temp("a.db")), QByteArray("short"));
    QVERIFY(QFileInfo(temp()).isDir());
}

void TestInstallation::deeperFolderIsCopiedButStays()
{
    // The folder name "x" is a single byte, but the short-name rule does not hold back folders:
    // the file below it is still copied.
    WriteTestFile(temp("x/y/file.txt"), "deep");

    install();

    QCOMPARE(ReadTestFile(prog("x/y/file.txt")), QByteArray("deep"));
    QCOMPARE(ReadTestFile(temp("x/y/file.txt")), QByteArray("deep"));
    QVERIFY(QFileInfo(temp("x")).isDir());
}

void TestInstallation::fileInUseIsSkipped()
{
    // A program file being executed cannot be overwritten while it runs.
    const QString sleepTool = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    QVERIFY(!sleepTool.isEmpty());
    // A rename over a running program succeeds on Linux, so the skip expected here cannot come
    // from a failing rename.
    QVERIFY(QFile::copy(sleepTool, prog("busytool")));
    QProcess running;
    running.start(prog("busytool"), {QStringLiteral("30")});
    QVERIFY(running.waitForStarted());
    WriteTestFile(temp("busytool"), "new tool");
    WriteTestFile(temp("readme.txt"), "new readme");

    const QStringList failed = install();

    // Killed before the first check, because a failing QCOMPARE returns from the function at once.
    running.kill();
    QCOMPARE(failed, QStringList {"busytool"});
    running.waitForFinished();
    QCOMPARE(ReadTestFile(temp("busytool")), QByteArray("new tool"));
    QVERIFY(ReadTestFile(prog("busytool")) != QByteArray("new tool"));
    QCOMPARE(ReadTestFile(prog("readme.txt")), QByteArray("new readme"));
}

void TestInstallation::emptyTempIsRemoved()
{
    install();
    QVERIFY(!QFileInfo::exists(temp()));
}

void TestInstallation::missingTempDoesNothing()
{
    QDir(temp()).removeRecursively();
    WriteTestFile(prog("readme.txt"), "kept");
    install();
    // The exact listing also shows that temp/ was not created again.
    QCOMPARE(QDir(prog()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"readme.txt"}));
}

void TestInstallation::listFolderSeesEverything()
{
    WriteTestFile(temp(".hidden"), "h");
    WriteTestFile(temp("noext"), "n");
    QDir().mkpath(temp("folder"));
    // The entry already in the list must survive, which shows that ListFolder appends. Its "*.*"
    // also has to match names without a dot, such as "noext".
    QStringList names {QStringLiteral("kept")};
    ListFolder(temp(), QStringLiteral("*.*"), names);
    names.sort();
    QCOMPARE(names, QStringList({".", "..", ".hidden", "folder", "kept", "noext"}));
}

void TestInstallation::replacesWholeFilesByRenaming()
{
    WriteTestFile(prog("readme.txt"), "old readme");
    WriteTestFile(temp("readme.txt"), "new readme");
    // Opened before the install on purpose: if the file were rewritten in place, this handle would
    // read the new text afterwards.
    QFile reader(prog("readme.txt"));
    QVERIFY(reader.open(QIODevice::ReadOnly));

    QCOMPARE(install(), QStringList());

    // A reader of the old file keeps reading it; the name now holds the new one.
    QCOMPARE(reader.readAll(), QByteArray("old readme"));
    QCOMPARE(ReadTestFile(prog("readme.txt")), QByteArray("new readme"));
    const QStringList names = QDir(prog()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(names, QStringList {"readme.txt"});  // no temporary copy left beside it
}

void TestInstallation::unwritableTargetIsReported()
{
    // A folder stands where the file belongs: it cannot be replaced by a file.
    WriteTestFile(prog("readme.txt/blocker"), "x");
    WriteTestFile(temp("readme.txt"), "new readme");
    WriteTestFile(temp("database/fpbx.db"), "new template");
    // The blocker folder keeps the target folder from being empty, so it cannot simply be removed
    // to make room.
    QDir().mkpath(prog("database/fpbx.db/blocker"));

    // Failures are named by their path relative to temp/, with the folder's file ahead of the
    // top-level one.
    QCOMPARE(install(), QStringList({"database/fpbx.db", "readme.txt"}));

    QCOMPARE(ReadTestFile(temp("readme.txt")), QByteArray("new readme"));
    QCOMPARE(ReadTestFile(temp("database/fpbx.db")), QByteArray("new template"));
}

QTEST_GUILESS_MAIN(TestInstallation)
#include "tst_installation.moc"
