/*
 * Checks that the folder a file was picked from is offered again to the same purpose, and what
 * this leaves in config.ini. Both tests put their config.ini in a fresh temporary folder, so
 * nothing carries over from one case to the next. The first runs a table of cases through storing,
 * looking up and building a proposed path; the second stores a folder directly and then reads the
 * raw file.
 */
#include "base/Codec.h"
#include "base/LastFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The folder each file dialog opens in, kept per purpose in config.ini.
class TestLastFolders : public QObject {
    Q_OBJECT
private slots:
    void folderPerPurpose_data()
    {
        QTest::addColumn<QString>("chosenFile");  // relative to the temporary folder; empty: none chosen
        QTest::addColumn<bool>("removeAfter");  // the folder removed before the next dialog
        QTest::addColumn<QString>("offered");  // relative; empty: no folder offered
        QTest::newRow("nothing chosen yet") << QString() << false << QString();
        QTest::newRow("a file's folder") << "exports/2026/记录.xls" << false << "exports/2026";
        QTest::newRow("a folder that has gone") << "exports/2026/记录.xls" << true << QString();
    }
    void folderPerPurpose()
    {
        QFETCH(QString, chosenFile);
        QFETCH(bool, removeAfter);
        QFETCH(QString, offered);
        QTemporaryDir dir;
        const IniFile config(dir.filePath(QStringLiteral("config.ini")));
        if (!chosenFile.isEmpty()) {
            // Only the folder is made. The .xls itself never exists, so rememberFile has to work
            // from the path alone.
            QVERIFY(QDir(dir.path()).mkpath(QFileInfo(chosenFile).path()));
            LastFolders::rememberFile(config, LastFolders::Export, dir.filePath(chosenFile));
        }
        if (removeAfter)
            QVERIFY(QDir(dir.filePath(QFileInfo(chosenFile).path())).removeRecursively());
        const QString expected = offered.isEmpty() ? QString() : QDir::toNativeSeparators(dir.filePath(offered));
        // In the row with the removed folder the entry was stored while the folder existed, yet
        // the lookup must now give an empty string.
        QCOMPARE(LastFolders::folder(config, LastFolders::Export), expected);
        // Without a folder the bare name is proposed; otherwise the result is <temporary
        // folder>/exports/2026/a.xls.
        QCOMPARE(LastFolders::proposedPath(config, LastFolders::Export, QStringLiteral("a.xls")),
            expected.isEmpty() ? QStringLiteral("a.xls") : QDir(expected).filePath(QStringLiteral("a.xls")));
        // Another purpose keeps its own folder.
        QCOMPARE(LastFolders::folder(config, LastFolders::ImportWorkbook), QString());
    }

    // A chosen folder is kept as it is, in config.ini's section 文件夹.
    void chosenFolderIsWrittenToConfig()
    {
        QTemporaryDir dir;
        const QString configPath = dir.filePath(QStringLiteral("config.ini"));
        const IniFile config(configPath);
        // This unrelated entry is there first, so that the last check can show it survives the
        // storing of a folder.
        QVERIFY(config.write(QStringLiteral("基本信息"), QStringLiteral("税号"), QStringLiteral("91330100DEMO12345X")));
        const QString invoices = dir.filePath(QStringLiteral("发票"));
        QVERIFY(QDir().mkpath(invoices));
        // The folder goes in with a trailing slash and must come back without one.
        LastFolders::rememberFolder(config, LastFolders::InvoiceFolder, invoices + u'/');
        QCOMPARE(LastFolders::folder(config, LastFolders::InvoiceFolder), invoices);
        QFile file(configPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = Codec::fromGb18030(file.readAll());
        // The key has to follow its section header directly, which also pins the CRLF line ends.
        QVERIFY2(text.contains(QStringLiteral("[文件夹]\r\n发票文件夹=") + invoices), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("税号=91330100DEMO12345X")), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestLastFolders)
#include "tst_lastfolders.moc"
