#include "base/AppError.h"
#include "base/Codec.h"
#include "desk/ReimburserFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestReimburserFile : public QObject {
    Q_OBJECT
private slots:
    void missingFileIsCreatedEmpty();
    void readsLines_data();
    void readsLines();
    void appendsWithCrLfInGb18030();
    void appendKeepsUtf8FileUtf8();
    void appendAfterLastLineWithoutBreak();
    void appendFailureIsReported();
    void unreadableFileThrows();

private:
    static QByteArray bytesOf(const QString& path);
    static void write(const QString& path, const QByteArray& bytes);
};

QByteArray TestReimburserFile::bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void TestReimburserFile::write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void TestReimburserFile::missingFileIsCreatedEmpty()
{
    QTemporaryDir dir;
    ReimburserFile file(dir.filePath(QStringLiteral("bxr.txt")));
    QCOMPARE(file.load(), QStringList());
    QVERIFY(QFile::exists(file.path()));
    QCOMPARE(QFileInfo(file.path()).size(), 0);
}

void TestReimburserFile::readsLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("CR LF") << Codec::toGb18030(QStringLiteral("张三\r\n李四\r\n")) << QStringList {"张三", "李四"};
    QTest::newRow("empty line between names")
        << Codec::toGb18030(QStringLiteral("张三\r\n\r\n李四\r\n")) << QStringList {"张三", "李四"};
    QTest::newRow("lone LF and lone CR") << QByteArray("a\nb\rc") << QStringList {"a", "b", "c"};
    QTest::newRow("names are not trimmed") << QByteArray(" a \r\n") << QStringList {" a "};
    QTest::newRow("UTF-8 file by hand") << QStringLiteral("王五\n").toUtf8() << QStringList {"王五"};
    QTest::newRow("empty file") << QByteArray() << QStringList {};
}

void TestReimburserFile::readsLines()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bxr.txt"));
    write(path, bytes);
    QTEST(ReimburserFile(path).load(), "names");
}

void TestReimburserFile::appendsWithCrLfInGb18030()
{
    QTemporaryDir dir;
    ReimburserFile file(dir.filePath(QStringLiteral("bxr.txt")));
    file.load();
    file.append(QStringLiteral("王五"));
    file.append(QStringLiteral("ab"));
    QCOMPARE(bytesOf(file.path()), Codec::toGb18030(QStringLiteral("王五\r\nab\r\n")));
    QCOMPARE(ReimburserFile(file.path()).load(), (QStringList {"王五", "ab"}));
}

void TestReimburserFile::appendKeepsUtf8FileUtf8()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bxr.txt"));
    write(path, QStringLiteral("张三\r\n").toUtf8());
    ReimburserFile file(path);
    file.load();
    file.append(QStringLiteral("王五"));
    QCOMPARE(bytesOf(path), QStringLiteral("张三\r\n王五\r\n").toUtf8());
}

void TestReimburserFile::appendAfterLastLineWithoutBreak()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bxr.txt"));
    write(path, Codec::toGb18030(QStringLiteral("张三")));
    ReimburserFile file(path);
    file.load();
    file.append(QStringLiteral("王五"));
    QCOMPARE(ReimburserFile(path).load(), (QStringList {"张三", "王五"}));
}

void TestReimburserFile::appendFailureIsReported()
{
    QTemporaryDir dir;
    // A folder where the file should be: nothing can be appended, whoever runs the test.
    const QString path = dir.filePath(QStringLiteral("bxr.txt"));
    ReimburserFile file(path);
    file.load();
    QFile::remove(path);
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("bxr.txt")));
    try {
        file.append(QStringLiteral("王五"));
        QFAIL("the append did not fail");
    } catch (const FileError& error) {
        QVERIFY(error.message().startsWith(path + QStringLiteral("：")));
        QVERIFY(error.message().size() > path.size() + 1);
    }
}

void TestReimburserFile::unreadableFileThrows()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("bxr.txt")));
    ReimburserFile file(dir.filePath(QStringLiteral("bxr.txt")));
    QVERIFY_THROWS_EXCEPTION(FileError, file.load());
}

QTEST_GUILESS_MAIN(TestReimburserFile)
#include "tst_reimburserfile.moc"
