/*
 * Pins down how many columns DisplayWidth counts for a text: two for wide characters, one for
 * narrow ones and none for those that join the character before them. Each row of the table is one
 * independent case.
 */
#include "base/DisplayWidth.h"

#include <QTest>

// Columns as a terminal gives them, so that tables and workbook columns line up.
class TestDisplayWidth : public QObject {
    Q_OBJECT
private slots:
    void columns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("digits") << QStringLiteral("044001900111") << 12;
        QTest::newRow("chinese") << QStringLiteral("张三丰") << 6;
        // One wide and two narrow characters: 2 + 1 + 1.
        QTest::newRow("mixed") << QStringLiteral("王a1") << 4;
        QTest::newRow("fullwidth letters") << QStringLiteral("ＡＢ") << 4;
        QTest::newRow("chinese punctuation") << QStringLiteral("，。") << 4;
        QTest::newRow("halfwidth katakana") << QStringLiteral("ｱｲ") << 2;
        // The dot counts as narrow even between hanzi: 2 + 1 + 2.
        QTest::newRow("middle dot") << QStringLiteral("阿·木") << 5;
        QTest::newRow("return symbol") << QStringLiteral("a↵b") << 3;
        QTest::newRow("combining accent") << QStringLiteral("e\u0301") << 1;
        QTest::newRow("zero width joiner") << QStringLiteral("a\u200Db") << 2;
        // One character in two UTF-16 units: counting units instead of code points would give a
        // wrong width.
        QTest::newRow("supplementary ideograph") << QStringLiteral("\U00020000") << 2;
        QTest::newRow("hangul syllable") << QStringLiteral("한") << 2;
    }
    void columns()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QCOMPARE(DisplayWidth(text), width);
    }
};

QTEST_APPLESS_MAIN(TestDisplayWidth)
#include "tst_displaywidth.moc"
