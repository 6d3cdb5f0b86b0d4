/*
 * Tests the helpers that find the program's folder, list files by name and copy without asking.
 * Each file test builds a small tree in a temporary folder, calls the helper and looks at the
 * names or contents that result. SilentCopy answers 0 for success and something else for failure,
 * and how it reads its target depends on a trailing slash and on what already exists.
 */
#include "base/ProgramFiles.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestProgramFiles : public QObject {
    Q_OBJECT

private slots:
    void programFolderIsTheExecutablesFolderWithoutSeparator()
    {
        const QString folder = GetProgramFolder();
        QCOMPARE(folder, QCoreApplication::applicationDirPath());
        QVERIFY(!folder.endsWith(u'/'));
    }

    void listFilesMatchesNormalFilesIgnoringCase()
    {
        QTemporaryDir dir;
        WriteTestFile(dir.filePath(QStringLiteral("fpbx.db")), "x");
        // Differs from the file above in case alone, so the test needs a case-sensitive file
        // system to hold both.
        WriteTestFile(dir.filePath(QStringLiteral("FPBX.DB")), "x");
        WriteTestFile(dir.filePath(QStringLiteral(".fpbx.db")), "x");
        WriteTestFile(dir.filePath(QStringLiteral("other.db")), "x");
        // A folder whose name matches must still be left out, as must the file with a leading dot.
        QDir(dir.path()).mkdir(QStringLiteral("Fpbx.db"));
        // The entry already present shows that ListFiles adds to the list and does not replace it.
        QStringList names {QStringLiteral("kept")};
        ListFiles(dir.path(), QStringLiteral("fpbx.db"), names);
        names.sort();
        QCOMPARE(names, (QStringList {QStringLiteral("FPBX.DB"), QStringLiteral("fpbx.db"), QStringLiteral("kept")}));
        // A missing folder adds nothing and leaves the three names in place.
        ListFiles(dir.filePath(QStringLiteral("missing")), QStringLiteral("*"), names);
        QCOMPARE(names.size(), 3);
    }

    void silentCopyCopiesOverwritesAndCreatesFolders()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("src/a.txt"));
        WriteTestFile(source, "new");
        WriteTestFile(dir.filePath(QStringLiteral("dst/a.txt")), "old");
        // The trailing slash makes the target a folder, so the file keeps its name inside it.
        // Without one, as in renamed.txt below, the target is the new file's own name.
        QCOMPARE(SilentCopy(source, dir.filePath(QStringLiteral("dst/"))), 0);
        QCOMPARE(ReadTestFile(dir.filePath(QStringLiteral("dst/a.txt"))), QByteArray("new"));
        QCOMPARE(SilentCopy(source, dir.filePath(QStringLiteral("deep/er/"))), 0);
        QCOMPARE(ReadTestFile(dir.filePath(QStringLiteral("deep/er/a.txt"))), QByteArray("new"));
        QCOMPARE(SilentCopy(source, dir.filePath(QStringLiteral("renamed.txt"))), 0);
        QCOMPARE(ReadTestFile(dir.filePath(QStringLiteral("renamed.txt"))), QByteArray("new"));
    }

    void silentCopyCopiesAWholeFolderAndPatterns()
    {
        QTemporaryDir dir;
        WriteTestFile(dir.filePath(QStringLiteral("pkg/x/y/z.txt")), "z");
        WriteTestFile(dir.filePath(QStringLiteral("pkg/a.db")), "a");
        WriteTestFile(dir.filePath(QStringLiteral("pkg/b.txt")), "b");
        // The folder itself is copied, not just its contents: the result is app/x/y/z.txt, not
        // app/y/z.txt.
        QCOMPARE(SilentCopy(dir.filePath(QStringLiteral("pkg/x")), dir.filePath(QStringLiteral("app/"))), 0);
        QCOMPARE(ReadTestFile(dir.filePath(QStringLiteral("app/x/y/z.txt"))), QByteArray("z"));
        // This target has no slash but already exists as a folder from the copy above, so a.db
        // goes into it.
        QCOMPARE(SilentCopy(dir.filePath(QStringLiteral("pkg/*.db")), dir.filePath(QStringLiteral("app"))), 0);
        QCOMPARE(ReadTestFile(dir.filePath(QStringLiteral("app/a.db"))), QByteArray("a"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("app/b.txt"))));
    }

    void silentCopyReportsFailure()
    {
        QTemporaryDir dir;
        QVERIFY(SilentCopy(dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("out/"))) != 0);
        WriteTestFile(dir.filePath(QStringLiteral("blocker")), "x");
        WriteTestFile(dir.filePath(QStringLiteral("a")), "x");
        // The target folder cannot be made because a plain file has its name.
        QVERIFY(SilentCopy(dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("blocker/"))) != 0);
    }
};

QTEST_GUILESS_MAIN(TestProgramFiles)
#include "tst_programfiles.moc"
