/*
 * Tests the steps that turn key presses into a stored scan, each on its own and with plain numbers
 * in place of key events. A Qt key becomes a virtual-key code or is refused; a press is remembered
 * until its release hands it back; the codes pass through the Shift rule, which yields the
 * characters to store; last, the stored text is checked for completeness. Three of the four tests
 * take their rows from the _data method of the same name. The objects with state are local to a
 * test, so no row sees what another left behind.
 */
#include "desk/ScanKeys.h"

#include <QTest>

class TestScanKeys : public QObject {
    Q_OBJECT
private slots:
    void virtualKeys_data();
    void virtualKeys();
    void releasesOfSeenPressesAreTaken();
    void shiftRule_data();
    void shiftRule();
    void scanCompletion_data();
    void scanCompletion();
};

void TestScanKeys::virtualKeys_data()
{
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<int>("virtualKey");  // -1: not taken

    QTest::newRow("A") << int(Qt::Key_A) << false << 65;
    QTest::newRow("Z") << int(Qt::Key_Z) << false << 90;
    QTest::newRow("0") << int(Qt::Key_0) << false << 48;
    QTest::newRow("9") << int(Qt::Key_9) << false << 57;
    QTest::newRow("Return") << int(Qt::Key_Return) << false << 13;
    QTest::newRow("Shift") << int(Qt::Key_Shift) << false << 16;
    QTest::newRow("comma") << int(Qt::Key_Comma) << false << 188;
    QTest::newRow("full stop") << int(Qt::Key_Period) << false << 190;
    QTest::newRow("minus") << int(Qt::Key_Minus) << false << 189;
    QTest::newRow("space") << int(Qt::Key_Space) << false << 32;
    QTest::newRow("shifted 1 is the 1 key") << int(Qt::Key_Exclam) << false << 49;
    QTest::newRow("double quote is the quote key") << int(Qt::Key_QuoteDbl) << false << 222;
    // The keypad has codes of its own: 7 is 103 here but 48 + 7 = 55 in the main row, so the flag
    // must take part in the mapping.
    QTest::newRow("keypad 7") << int(Qt::Key_7) << true << 103;
    QTest::newRow("keypad full stop") << int(Qt::Key_Period) << true << 110;
    QTest::newRow("keypad Enter is Enter") << int(Qt::Key_Enter) << true << 13;
    QTest::newRow("keypad slash is extended") << int(Qt::Key_Slash) << true << -1;
    QTest::newRow("arrow is extended") << int(Qt::Key_Left) << false << -1;
    QTest::newRow("Delete is extended") << int(Qt::Key_Delete) << false << -1;
}

void TestScanKeys::virtualKeys()
{
    QFETCH(int, qtKey);
    QFETCH(bool, keypad);
    QFETCH(int, virtualKey);
    const std::optional<int> vk = VirtualKeyOf(qtKey, keypad);
    // A refused key is folded to -1, which is no key's code, so one comparison covers both
    // outcomes.
    QCOMPARE(vk.value_or(-1), virtualKey);
}

void TestScanKeys::releasesOfSeenPressesAreTaken()
{
    PressedScanKeys keys;
    // A release whose press was not seen (the Enter that closed a dialog) is not taken.
    QVERIFY(!keys.release(36));
    // Shift let go before the key: the release takes the press's text.
    keys.press(38, 65, QStringLiteral("A"));
    const std::optional<ScanKey> a = keys.release(38);
    QVERIFY(a);
    QCOMPARE(a->virtualKey, 65);
    QCOMPARE(a->text, QStringLiteral("A"));
    // The first release used up the press.
    QVERIFY(!keys.release(38));
    // The same key again at once, as a repeated digit: taken again.
    keys.press(10, 49, QStringLiteral("1"));
    QCOMPARE(keys.release(10)->text, QStringLiteral("1"));
    keys.press(10, 49, QStringLiteral("1"));
    QCOMPARE(keys.release(10)->text, QStringLiteral("1"));
}

void TestScanKeys::shiftRule_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("stored");

    QTest::newRow("letters stored lower-case") << QList<int>{65, 66} << QStringLiteral("ab");
    QTest::newRow("digits as their code") << QList<int>{49, 50} << QStringLiteral("12");
    QTest::newRow("comma as its code") << QList<int>{188} << QString(QChar(188));
    QTest::newRow("Shift alone stores nothing") << QList<int>{16} << QString();
    // Shift marks one key only: 66 is stored as B, and 67 is back to lower-case c.
    QTest::newRow("Shift makes the next letter its code") << QList<int>{16, 66, 67} << QStringLiteral("Bc");
    // Shift down, A down, A up, Shift up: the A is stored lower-case, the key after it shifted.
    QTest::newRow("Shift released after the letter marks the key after") << QList<int>{65, 16, 66, 67}
                                                                          << QStringLiteral("aBc");
    // The digit uses up the mark: 49 is 1 either way, and the 65 after it becomes a, not A.
    QTest::newRow("Shift before a digit leaves it unchanged") << QList<int>{16, 49, 65} << QStringLiteral("1a");
    QTest::newRow("Enter is a carriage return") << QList<int>{49, 13} << QStringLiteral("1\r");
}

void TestScanKeys::shiftRule()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, stored);
    // One rule serves the whole row, since a Shift must be remembered until the next code is
    // taken.
    ScanKeyRule rule;
    QString buffer;
    for (const int vk : keys) {
        if (const std::optional<QChar> c = rule.take(vk))
            buffer += *c;
    }
    QCOMPARE(buffer, stored);
}

void TestScanKeys::scanCompletion_data()
{
    QTest::addColumn<QString>("buffer");
    QTest::addColumn<bool>("complete");

    QTest::newRow("empty") << QString() << false;
    QTest::newRow("no carriage return yet") << QStringLiteral("12,34") << false;
    QTest::newRow("ends with the only carriage return") << QStringLiteral("12,34\r") << true;
    QTest::newRow("Enter alone") << QStringLiteral("\r") << true;
    // Ending in a carriage return is not enough; it must also be the only one.
    QTest::newRow("an earlier carriage return") << QStringLiteral("1\r2\r") << false;
    QTest::newRow("carriage return not last") << QStringLiteral("1\r2") << false;
}

void TestScanKeys::scanCompletion()
{
    QFETCH(QString, buffer);
    QTEST(IsScanComplete(buffer), "complete");
}

QTEST_GUILESS_MAIN(TestScanKeys)
#include "tst_scankeys.moc"
