#include "updater/Installation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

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

private:
    QString prog(const QString& relative = QString()) const { return dir_->filePath(relative); }
    QString temp(const QString& relative = QString()) const { return dir_->filePath("temp/" + relative); }
    void install() { InstallFromTemp(temp(), dir_->path(), QStringLiteral("Fphx")); }
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestInstallation::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QDir().mkpath(temp());
}

void TestInstallation::replacesFilesAndLeavesTheUpdater()
{
    writeFile(prog("readme.txt"), "old readme");
    writeFile(prog("database/fpbx.db"), "old template");
    writeFile(prog("Update"), "running updater");
    writeFile(temp("Update"), "new updater");
    writeFile(temp("readme.txt"), "new readme");
    writeFile(temp("database/fpbx.db"), "new template");

    install();

    QCOMPARE(contentOf(prog("readme.txt")), QByteArray("new readme"));
    QCOMPARE(contentOf(prog("database/fpbx.db")), QByteArray("new template"));
    QCOMPARE(contentOf(prog("Update")), QByteArray("running updater"));
    QCOMPARE(contentOf(temp("Update")), QByteArray("new updater"));
    QVERIFY(!QFileInfo::exists(temp("readme.txt")));
    QVERIFY(!QFileInfo::exists(temp("database")));
    QVERIFY(QFileInfo(temp()).isDir());
}

void TestInstallation::longNamesOnlyEmptiesTemp()
{
    writeFile(temp("readme.txt"), "r");
    writeFile(temp("模板.xls"), "template");
    writeFile(temp("Fphx"), "desk");

    install();

    QCOMPARE(contentOf(prog("readme.txt")), QByteArray("r"));
    QCOMPARE(contentOf(prog("模板.xls")), QByteArray("template"));
    QCOMPARE(contentOf(prog("Fphx")), QByteArray("desk"));
    QVERIFY(!QFileInfo::exists(temp()));
}

void TestInstallation::shortTopLevelNameStays()
{
    writeFile(temp("a.db"), "short");
    writeFile(temp("Tool"), "four bytes, not the desk");
    writeFile(temp("模板"), "four bytes in GB18030");

    install();

    QVERIFY(!QFileInfo::exists(prog("a.db")));
    QVERIFY(!QFileInfo::exists(prog("模板")));
    QVERIFY(!QFileInfo::exists(prog("Tool")));
    QCOMPARE(contentOf(temp("a.db")), QByteArray("short"));
    QVERIFY(QFileInfo(temp()).isDir());
}

void TestInstallation::deeperFolderIsCopiedButStays()
{
    writeFile(temp("x/y/file.txt"), "deep");

    install();

    QCOMPARE(contentOf(prog("x/y/file.txt")), QByteArray("deep"));
    QCOMPARE(contentOf(temp("x/y/file.txt")), QByteArray("deep"));
    QVERIFY(QFileInfo(temp("x")).isDir());
}

void TestInstallation::fileInUseIsSkipped()
{
    // A program file being executed cannot be overwritten while it runs.
    const QString sleepTool = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    QVERIFY(!sleepTool.isEmpty());
    QVERIFY(QFile::copy(sleepTool, prog("busytool")));
    QProcess running;
    running.start(prog("busytool"), {QStringLiteral("30")});
    QVERIFY(running.waitForStarted());
    writeFile(temp("busytool"), "new tool");
    writeFile(temp("readme.txt"), "new readme");

    install();

    running.kill();
    running.waitForFinished();
    QCOMPARE(contentOf(temp("busytool")), QByteArray("new tool"));
    QVERIFY(contentOf(prog("busytool")) != QByteArray("new tool"));
    QCOMPARE(contentOf(prog("readme.txt")), QByteArray("new readme"));
}

void TestInstallation::emptyTempIsRemoved()
{
    install();
    QVERIFY(!QFileInfo::exists(temp()));
}

void TestInstallation::missingTempDoesNothing()
{
    QDir(temp()).removeRecursively();
    writeFile(prog("readme.txt"), "kept");
    install();
    QCOMPARE(QDir(prog()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"readme.txt"}));
}

void TestInstallation::listFolderSeesEverything()
{
    writeFile(temp(".hidden"), "h");
    writeFile(temp("noext"), "n");
    QDir().mkpath(temp("folder"));
    QStringList names{QStringLiteral("kept")};
    ListFolder(temp(), QStringLiteral("*.*"), names);
    names.sort();
    QCOMPARE(names, QStringList({".", "..", ".hidden", "folder", "kept", "noext"}));
}

QTEST_GUILESS_MAIN(TestInstallation)
#include "tst_installation.moc"
