#include "base/Codec.h"
#include "base/Log.h"
#include "tests/support/SmallFileSystem.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

class TestLog : public QObject {
    Q_OBJECT

    static QString todayFile(const QString& base)
    {
        return base + QStringLiteral("/log/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
               + QStringLiteral(".log");
    }
    static QByteArray contents(const QString& base)
    {
        QFile file(todayFile(base));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void lineIsStampedAndEndsInCrLf()
    {
        QTemporaryDir dir;
        WriteLog(dir.path(), QStringLiteral("扫描录入"));
        WriteLog(dir.path(), QStringLiteral("100% %s %d"));
        const QString text = Codec::fromGb18030(contents(dir.path()));
        static const QRegularExpression line(
            QStringLiteral("^(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2})  扫描录入\r\n"
                           "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}  100% %s %d\r\n$"));
        const auto match = line.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        QVERIFY(QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
    }

    void messageEndingInCrLfIsFollowedByAnEmptyLine()
    {
        QTemporaryDir dir;
        WriteLog(dir.path(), QStringLiteral("扫描结果：a,b\r\n"));
        QVERIFY(contents(dir.path()).endsWith(Codec::toGb18030(QStringLiteral("扫描结果：a,b\r\r\n\r\n"))));
    }

    void aLineThatCannotBeWrittenIsLostQuietly()
    {
        QTemporaryDir dir;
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
        QVERIFY(written.size() < 100 * 2000);
        QVERIFY(written.endsWith(Codec::toGb18030(line + QStringLiteral("\r\n"))));
        QCOMPARE(written.size() % (19 + 2 + 2000 + 2), 0);
    }

    void linesFromTwoThreadsStayWhole()
    {
        QTemporaryDir dir;
        const QString longTail(300, u'长');
        auto writer = [&](QChar tag) {
            for (int i = 0; i < 300; ++i)
                WriteLog(dir.path(), QString(tag) + QString::number(i) + longTail);
        };
        std::thread a(writer, u'A');
        std::thread b(writer, u'B');
        a.join();
        b.join();
        const QStringList lines = Codec::fromGb18030(contents(dir.path())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 600);
        static const QRegularExpression whole(QStringLiteral("^\\S+ \\S+  [AB]\\d+长{300}$"));
        for (const QString& line : lines)
            QVERIFY2(whole.match(line).hasMatch(), qPrintable(line.left(60)));
    }
};

QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
