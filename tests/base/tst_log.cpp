/*
 * Runs WriteLog against temporary folders and reads the day's file back as GB18030 text. The tests
 * cover the form of a line, the escaping of control characters, the refusal of a day file that is
 * not a plain file, the mode of a new file, and behaviour on failure, on a full disk and under two
 * threads. WriteLog reports nothing to its caller here, so each check rests on what is found on
 * disk afterwards.
 */
#include "base/Codec.h"
#include "base/Log.h"
#include "tests/support/SmallFileSystem.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

#include <sys/stat.h>
#include <unistd.h>

class TestLog : public QObject {
    Q_OBJECT

    static QString todayFile(const QString& base)
    {
        // The name follows the local date at the moment of the call: on 5 March 2026 it is
        // <base>/log/20260305.log. Writer and reader must therefore see the same day.
        return base + QStringLiteral("/log/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
            QStringLiteral(".log");
    }
    static QByteArray contents(const QString& base)
    {
        QFile file(todayFile(base));
        // A file that cannot be opened reads as empty, so a missing log shows up as a failed check
        // on the text.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void lineIsStampedAndEndsInCrLf()
    {
        QTemporaryDir dir;
        WriteLog(dir.path(), QStringLiteral("扫描录入"));
        // The percent signs must arrive unchanged, which shows that the message is not used as a
        // format string.
        WriteLog(dir.path(), QStringLiteral("100% %s %d"));
        const QString text = Codec::fromGb18030(contents(dir.path()));
        static const QRegularExpression line(
            QStringLiteral("^(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2})  扫描录入\r\n"
                           "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}  100% %s %d\r\n$"));
        const auto match = line.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        // The pattern alone would accept a month 13; parsing the captured stamp rejects it.
        QVERIFY(QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
    }

    void outsideTextStaysOnItsLine_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("written");
        // Written raw, the part after the break would look like an entry of its own. CR and LF
        // become the visible texts \x0d and \x0a instead.
        QTest::newRow("line breaks") << QStringLiteral("扫描结果：a,b\r\n2024-01-01 00:00:00  forged")
                                     << QStringLiteral("扫描结果：a,b\\x0d\\x0a2024-01-01 00:00:00  forged");
        QTest::newRow("scan payload with a command")
            << QStringLiteral("01,10,044031900901,90000001,1.00,20240101,x;id>~/m;#\n")
            << QStringLiteral("01,10,044031900901,90000001,1.00,20240101,x;id>~/m;#\\x0a");
        // Code points up to FF get \x and two digits, so U+0085 becomes \x85.
        QTest::newRow("escape, bell, delete, C1")
            << QStringLiteral("a\x1b[2Jb\x07\x7f\u0085") << QStringLiteral("a\\x1b[2Jb\\x07\\x7f\\x85");
        QTest::newRow("separators and direction marks")
            << QStringLiteral("张三\u2028\u202egpj.exe") << QStringLiteral("张三\\u2028\\u202egpj.exe");
        // Backslashes are not doubled, so a Windows path is logged as it was given.
        QTest::newRow("plain text and backslashes")
            << QStringLiteral("C:\\发票\\a.pdf 100%") << QStringLiteral("C:\\发票\\a.pdf 100%");
    }

    void outsideTextStaysOnItsLine()
    {
        QFETCH(QString, message);
        QFETCH(QString, written);
        QTemporaryDir dir;
        WriteLog(dir.path(), message);
        const QString text = Codec::fromGb18030(contents(dir.path()));
        // The one CRLF allowed is the line's own end.
        QCOMPARE(text.count(QStringLiteral("\r\n")), 1);
        QVERIFY2(text.endsWith(QStringLiteral("  ") + written + QStringLiteral("\r\n")), qPrintable(text));
    }

    // A day's file that is a link, a FIFO or a second name of another file is
    // never written; the line goes to the person's own log, which says why.
    void aDayFileThatIsNoPlainFileIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link") << QStringLiteral("link");
        QTest::newRow("hard link") << QStringLiteral("hard link");
        QTest::newRow("fifo") << QStringLiteral("fifo");
    }

    void aDayFileThatIsNoPlainFileIsRefused()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        // Steers the fallback log into the temporary folder, where it is read below as
        // state/fphx/log/<day>.log, and away from the home of whoever runs the test.
        qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toUtf8());
        const QString victim = dir.filePath(QStringLiteral("victim"));
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("untouched\n");
        file.close();
        const QString base = dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(base + QStringLiteral("/log")));
        // symlink, link and mkfifo take the file name as encoded bytes, not as a QString.
        const QByteArray day = QFile::encodeName(todayFile(base));
        if (kind == QStringLiteral("link"))
            QCOMPARE(symlink(QFile::encodeName(victim).constData(), day.constData()), 0);
        else if (kind == QStringLiteral("hard link"))
            QCOMPARE(link(QFile::encodeName(victim).constData(), day.constData()), 0);
        else
            QCOMPARE(mkfifo(day.constData(), 0660), 0);

        // For the FIFO these calls must also return: no reader has it open, and a plain blocking
        // open for writing would wait for one.
        WriteLog(base, QStringLiteral("导入报销成功发票信息：1"));
        WriteLog(base, QStringLiteral("导入报销成功发票信息：2"));

        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("untouched\n"));
        const QString own = Codec::fromGb18030(contents(dir.filePath(QStringLiteral("state/fphx"))));
        const QStringList lines = own.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // Two messages and one line with the reason: the reason is noted once, not again for the
        // second message.
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].contains(QString::fromUtf8(day)), qPrintable(lines[0]));
        QVERIFY(lines[2].endsWith(QStringLiteral("导入报销成功发票信息：2")));
        // The variable belongs to the whole process and would otherwise reach the tests that
        // follow.
        qunsetenv("XDG_STATE_HOME");
    }

    void aNewDayFileIsOpenToTheGroupOnly()
    {
        QTemporaryDir dir;
        // The mask decides which mode bits a new file keeps. Under a common 0022 a requested 0660
        // would end as 0640, so the test sets its own and puts the old one back right after the
        // write.
        const mode_t mask = umask(0007);
        WriteLog(dir.path(), QStringLiteral("扫描录入"));
        umask(mask);
        struct stat info { };
        QCOMPARE(stat(QFile::encodeName(todayFile(dir.path())).constData(), &info), 0);
        // st_mode also carries the file type; 0777 keeps just the permission bits.
        QCOMPARE(info.st_mode & 0777, mode_t(0660));
    }

    void aLineThatCannotBeWrittenIsLostQuietly()
    {
        QTemporaryDir dir;
        // A plain file where the base folder should be makes creating base/log fail whatever
        // rights the user has, root included.
        QFile blocker(dir.filePath(QStringLiteral("base")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        WriteLog(blocker.fileName(), QStringLiteral("lost"));  // base is a file: no log folder possible
        QVERIFY(!QFile::exists(todayFile(blocker.fileName())));
    }

    void onAFullDiskALineIsWrittenWholeOrNotAtAll()
    {
        QTemporaryDir dir;
        SmallFileSystem disk(dir.filePath(QStringLiteral("disk")), 64);
        if (!disk.mounted())
            QSKIP("no small file system can be mounted here");
        const QString base = dir.filePath(QStringLiteral("disk"));
        const QString line(1000, u'票');  // 2,000 bytes a line
        for (int i = 0; i < 100; ++i)
            WriteLog(base, line);
        const QByteArray written = contents(base);
        // The message text alone would take 200,000 bytes, so a smaller file proves that the disk
        // filled up and lines were lost.
        QVERIFY(written.size() < 100 * 2000);
        QVERIFY(written.endsWith(Codec::toGb18030(line + QStringLiteral("\r\n"))));
        // A whole line is 19 bytes of stamp, 2 spaces, 2,000 bytes of message and CRLF, 2,023 in
        // all. A line cut short would leave a remainder.
        QCOMPARE(written.size() % (19 + 2 + 2000 + 2), 0);
    }

    void linesFromTwoThreadsStayWhole()
    {
        QTemporaryDir dir;
        // The long tail makes each line more than 600 bytes, so that mixed writes would break the
        // pattern below.
        const QString longTail(300, u'长');
        auto writer = [&](QChar tag) {
            for (int i = 0; i < 300; ++i)
                WriteLog(dir.path(), QString(tag) + QString::number(i) + longTail);
        };
        std::thread a(writer, u'A');
        std::thread b(writer, u'B');
        a.join();
        b.join();
        const QStringList lines =
            Codec::fromGb18030(contents(dir.path())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // 300 lines from each thread; a lost or overwritten line would lower the count.
        QCOMPARE(lines.size(), 600);
        static const QRegularExpression whole(QStringLiteral("^\\S+ \\S+  [AB]\\d+长{300}$"));
        for (const QString& line : lines)
            QVERIFY2(whole.match(line).hasMatch(), qPrintable(line.left(60)));
    }
};

QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
