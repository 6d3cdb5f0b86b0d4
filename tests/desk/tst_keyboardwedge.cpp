#include "desk/KeyboardWedge.h"

#include <QTest>

class TestKeyboardWedge : public QObject {
    Q_OBJECT
private slots:
    void runs_data();
    void runs();
    void aRunStartsAfterAPause();
};

// Each character typed `gapMs` after the one before, then Enter `enterGapMs` after the last.
void TestKeyboardWedge::runs_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<int>("enterGapMs");
    QTest::addColumn<QString>("payload");  // null: no scan

    const QString sample = QStringLiteral("01,10,044031800111,12345678,88.50,20190401,1,x");
    QTest::newRow("a scanner's pace") << sample << 1 << 1 << sample;
    QTest::newRow("just under the limit") << sample << 29 << 29 << sample;
    QTest::newRow("at the limit: a person") << sample << 30 << 1 << QString();
    QTest::newRow("eight characters") << QStringLiteral("12345678") << 2 << 2 << QStringLiteral("12345678");
    QTest::newRow("seven characters") << QStringLiteral("1234567") << 2 << 2 << QString();
    QTest::newRow("Enter after a pause") << sample << 1 << 200 << QString();
    QTest::newRow("a person typing") << QStringLiteral("044031800111") << 120 << 150 << QString();
}

void TestKeyboardWedge::runs()
{
    QFETCH(QString, typed);
    QFETCH(int, gapMs);
    QFETCH(int, enterGapMs);
    KeyboardWedge wedge;
    qint64 time = 100000;
    for (const QChar c : typed) {
        QVERIFY(!wedge.press(time, c.unicode(), QString(c)));
        time += gapMs;
    }
    const std::optional<QString> payload = wedge.press(time - gapMs + enterGapMs, Qt::Key_Return, QStringLiteral("\r"));
    QTEST(payload.value_or(QString()), "payload");
}

void TestKeyboardWedge::aRunStartsAfterAPause()
{
    KeyboardWedge wedge;
    bool started = false;
    wedge.press(1000, Qt::Key_1, QStringLiteral("1"), &started);
    QVERIFY(started);
    // Shift types nothing and keeps the run going; the pause before 9 starts a new one.
    wedge.press(1005, Qt::Key_Shift, QString(), &started);
    QVERIFY(!started);
    wedge.press(1100, Qt::Key_9, QStringLiteral("9"), &started);
    QVERIFY(started);
    for (int i = 1; i <= 7; ++i)
        wedge.press(1100 + i, Qt::Key_2, QStringLiteral("2"), &started);
    QVERIFY(!started);
    QCOMPARE(wedge.press(1110, Qt::Key_Enter, QStringLiteral("\r")).value_or(QString()), QStringLiteral("92222222"));
    // After a scan's Enter the next key starts a run.
    wedge.press(1111, Qt::Key_3, QStringLiteral("3"), &started);
    QVERIFY(started);
}

QTEST_GUILESS_MAIN(TestKeyboardWedge)
#include "tst_keyboardwedge.moc"
