/*
 * Checks IniFile against the exact bytes on disk, since the file is also edited by hand and has to
 * keep its encoding and layout. The tests share one temporary folder and one path in it; each puts
 * its own content there, works through IniFile and compares the bytes or values. The last test
 * checks Codec's byte count by itself.
 */
#include "base/Codec.h"
#include "base/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestIniFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("config.ini")); }

    void writeBytes(const QByteArray& bytes)
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray readBytes()
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    // Runs after each test and each data row, so the next one starts without a file. It removes
    // files only, not a folder of that name.
    void cleanup() { QFile::remove(path()); }

    void missingFileSectionOrKeyReadsTheDefault()
    {
        IniFile ini(path());
        QCOMPARE(
            ini.read(QStringLiteral("基本信息"), QStringLiteral("税号"), QStringLiteral("d")), QStringLiteral("d"));
        // The file appears after the IniFile was constructed, and the reads below see it: content
        // is read on demand, not kept from construction.
        writeBytes(Codec::toGb18030(QStringLiteral("[SERVER]\r\nserver=x\r\n")));
        QCOMPARE(ini.read(QStringLiteral("基本信息"), QStringLiteral("税号"), QString()), QString());
        QCOMPARE(ini.read(QStringLiteral("SERVER"), QStringLiteral("updateUrl"), QStringLiteral("100")),
            QStringLiteral("100"));
        // Section and key match without regard to case: "server" finds [SERVER] and "SERVER" finds
        // the key "server".
        QCOMPARE(ini.read(QStringLiteral("server"), QStringLiteral("SERVER"), QString()), QStringLiteral("x"));
    }

    void firstWriteCreatesAGb18030FileWithCrLf()
    {
        IniFile ini(path());
        QVERIFY(ini.write(QStringLiteral("版本信息"), QStringLiteral("Version"), QStringLiteral("1.0.1")));
        QVERIFY(ini.write(QStringLiteral("基本信息"), QStringLiteral("税号"), QStringLiteral("91330100MA2ABCDE1X")));
        // The second section goes after the first, and every line, the last included, ends with CR
        // LF.
        QCOMPARE(readBytes(),
            Codec::toGb18030(
                QStringLiteral("[版本信息]\r\nVersion=1.0.1\r\n[基本信息]\r\n税号=91330100MA2ABCDE1X\r\n")));
        QCOMPARE(ini.read(QStringLiteral("基本信息"), QStringLiteral("税号"), QString()),
            QStringLiteral("91330100MA2ABCDE1X"));
    }

    // A write changes its own line only: comments, blank lines, unknown keys
    // and bytes that are not even GB18030 stay exactly as they were.
    void writeKeepsEveryOtherByte()
    {
        // The mix is deliberate: CR LF in the first section, bare LF in the second, undecodable
        // bytes between them and no line break at the end. Decoding and re-encoding the whole
        // file, or evening out its line ends, would change it.
        const QByteArray before =
            Codec::toGb18030(QStringLiteral("; 注释\r\n[基本信息]\r\n税号=123456789012345\r\n\r\n")) +
            QByteArray("junk=\x80\xff\x81\r\n") + Codec::toGb18030(QStringLiteral("[SERVER]\nupdateUrl=100\nother=1"));
        writeBytes(before);
        IniFile ini(path());
        QVERIFY(ini.write(QStringLiteral("SERVER"), QStringLiteral("updateUrl"), QStringLiteral("http://h/x")));
        // The new key goes at the end of its section, directly before [SERVER] and after the blank
        // and undecodable lines, and its line ends with CR LF.
        QVERIFY(ini.write(QStringLiteral("基本信息"), QStringLiteral("新键"), QStringLiteral("值")));
        const QByteArray expected =
            Codec::toGb18030(QStringLiteral("; 注释\r\n[基本信息]\r\n税号=123456789012345\r\n\r\n")) +
            QByteArray("junk=\x80\xff\x81\r\n") + Codec::toGb18030(QStringLiteral("新键=值\r\n")) +
            Codec::toGb18030(QStringLiteral("[SERVER]\nupdateUrl=http://h/x\nother=1"));
        QCOMPARE(readBytes(), expected);
        QCOMPARE(ini.read(QStringLiteral("SERVER"), QStringLiteral("other"), QString()), QStringLiteral("1"));
    }

    void utf8FileIsReadAndWrittenAsUtf8_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::newRow("without BOM") << QByteArray();
        QTest::newRow("with BOM") << QByteArray("\xEF\xBB\xBF");
    }
    void utf8FileIsReadAndWrittenAsUtf8()
    {
        QFETCH(QByteArray, prefix);
        writeBytes(prefix + QStringLiteral("[基本信息]\r\n税号=91330100MA2ABCDE1X\r\n").toUtf8());
        IniFile ini(path());
        QCOMPARE(ini.read(QStringLiteral("基本信息"), QStringLiteral("税号"), QString()),
            QStringLiteral("91330100MA2ABCDE1X"));
        QVERIFY(ini.write(QStringLiteral("版本信息"), QStringLiteral("Version"), QStringLiteral("1.0.1")));
        // The added section must be in UTF-8 like the rest, as a file in two encodings could not
        // be decoded; a BOM stays in front, once.
        QCOMPARE(readBytes(),
            prefix +
                QStringLiteral("[基本信息]\r\n税号=91330100MA2ABCDE1X\r\n[版本信息]\r\nVersion=1.0.1\r\n").toUtf8());
    }

    void aFolderInPlaceOfTheFileReadsDefaultsAndIsNeverWritten()
    {
        // A folder of this name makes every attempt to open the path as a file fail, whatever
        // rights the test runs with.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("config.ini")));
        IniFile ini(path());
        QCOMPARE(ini.read(QStringLiteral("SERVER"), QStringLiteral("updateUrl"), QStringLiteral("100")),
            QStringLiteral("100"));
        QVERIFY(!ini.write(QStringLiteral("SERVER"), QStringLiteral("updateUrl"), QStringLiteral("x")));
        QVERIFY(QFileInfo(path()).isDir());
        // The shared path has to be freed here, since cleanup() cannot remove a folder and the
        // tests that follow would find it.
        QVERIFY(QDir(dir.path()).rmdir(QStringLiteral("config.ini")));
    }

    void byteLengthCountsGb18030Bytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bytes");
        QTest::newRow("ascii") << QStringLiteral("abcdefgh") << 8;
        QTest::newRow("four hanzi") << QStringLiteral("张三李四") << 8;
        QTest::newRow("five hanzi") << QStringLiteral("张三李四五") << 10;
        // GB18030 uses four bytes here, while QString holds two UTF-16 units; hanzi in the rows
        // above take two bytes each, so 5 give 10.
        QTest::newRow("outside the BMP") << QStringLiteral("𠀀") << 4;
    }
    void byteLengthCountsGb18030Bytes()
    {
        QFETCH(QString, text);
        QFETCH(int, bytes);
        QCOMPARE(Codec::byteLength(text), bytes);
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
