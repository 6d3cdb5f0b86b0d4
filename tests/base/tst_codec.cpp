#include "base/Codec.h"

#include <QTest>

// The encoding guess, as the reimburser list and config.ini are read with it.
class TestCodec : public QObject {
    Q_OBJECT

    // The 6,763 hanzi of GB2312: rows B0-F7, trail bytes A1-FE, row D7 ending at F9.
    static QStringList gb2312Hanzi()
    {
        QStringList hanzi;
        for (int lead = 0xB0; lead <= 0xF7; ++lead)
            for (int trail = 0xA1; trail <= 0xFE; ++trail)
                if (lead != 0xD7 || trail <= 0xF9)
                    hanzi.append(Codec::fromGb18030(QByteArray({char(lead), char(trail)})));
        return hanzi;
    }

    static QString readBack(const QByteArray& bytes) { return Codec::decode(bytes, Codec::detect(bytes)); }

private slots:
    void detect_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        const int gb = int(Codec::Encoding::Gb18030), utf8 = int(Codec::Encoding::Utf8),
                  bom = int(Codec::Encoding::Utf8WithBom);
        QTest::newRow("ASCII") << QByteArray("[SERVER]\r\nupdateUrl=100\r\n") << gb;
        QTest::newRow("empty") << QByteArray() << gb;
        // d0bb ceb0 is valid UTF-8 too: "лΰ".
        QTest::newRow("谢伟 in GB18030") << Codec::toGb18030(QStringLiteral("谢伟\r\n")) << gb;
        QTest::newRow("surnames valid as UTF-8")
            << Codec::toGb18030(QStringLiteral("郑\r\n谢\r\n肖\r\n袁\r\n叶\r\n魏\r\n姚\r\n卢\r\n谭\r\n陆\r\n")) << gb;
        QTest::newRow("谢伟 in UTF-8") << QStringLiteral("谢伟\r\n").toUtf8() << utf8;
        QTest::newRow("UTF-8 config") << QStringLiteral("[基本信息]\r\n税号=91330100MA2ABCDE1X\r\n").toUtf8() << utf8;
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + QStringLiteral("张三\n").toUtf8() << bom;
        QTest::newRow("GB18030 beginning with the BOM's bytes") << Codec::toGb18030(QStringLiteral("锘块\r\n")) << gb;
        QTest::newRow("UTF-8 cut off at the end") << QByteArray("[SERVER]\r\nx=\xE5\x8F") << gb;
        QTest::newRow("invalid in both: GB18030") << QByteArray("\x80\xFF") << gb;
    }
    void detect()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        QCOMPARE(int(Codec::detect(bytes)), encoding);
    }

    // A byte that is no text decodes as U+FFFD wherever it stands, the end included.
    void invalidBytesDecodeAsReplacement_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("lone 0xFF") << QByteArray("91330100000000\xFF"
                                                 "1");
        QTest::newRow("lead byte at the end") << QByteArray("913301000000000\xD6");
        QTest::newRow("lead byte before a line break") << QByteArray("913301000000000\xD6\r\n");
    }
    void invalidBytesDecodeAsReplacement()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(readBack(bytes).contains(QChar::ReplacementCharacter));
    }

    // Every two-character name of GB2312 hanzi reads back as written, whether
    // the desk wrote it (GB18030) or an editor saved it as UTF-8 with or
    // without a BOM. Each hanzi stands first and second beside partners spread
    // over the whole table.
    void twoCharacterNamesReadBack()
    {
        const QStringList hanzi = gb2312Hanzi();
        QCOMPARE(hanzi.size(), 6763);
        const qsizetype count = hanzi.size();
        const QByteArray bom("\xEF\xBB\xBF");
        int names = 0;
        for (qsizetype i = 0; i < count; ++i) {
            for (qsizetype k = 0; k < 16; ++k) {
                const QString& partner = hanzi[(i * 7 + k * 421 + 1) % count];
                for (const QString& name : {hanzi[i] + partner, partner + hanzi[i]}) {
                    const QString line = name + QStringLiteral("\r\n");
                    if (readBack(Codec::toGb18030(line)) != line || readBack(line.toUtf8()) != line ||
                        readBack(bom + line.toUtf8()) != line)
                        QFAIL(qPrintable(QStringLiteral("%1 does not read back").arg(name)));
                    ++names;
                }
            }
        }
        QCOMPARE(names, 6763 * 32);
    }
};

QTEST_GUILESS_MAIN(TestCodec)
#include "tst_codec.moc"
