#include "desk/ScanAssembler.h"

#include <QSignalSpy>
#include <QTest>

// One key event as a keyboard delivers it.
struct KeyStep {
    bool press;
    quint32 keyId;
    int qtKey;
    bool keypad;
    QString text;
};
using KeySteps = QList<KeyStep>;
Q_DECLARE_METATYPE(KeySteps)

namespace {

// The keyboard's number of a key: its Qt key, the same for its press and release.
KeyStep down(int qtKey, const QString& text = QString(), bool keypad = false)
{
    return {true, quint32(qtKey), qtKey, keypad, text};
}

KeyStep up(int qtKey)
{
    return {false, quint32(qtKey), qtKey, false, QString()};
}

KeySteps click(int qtKey, const QString& text = QString(), bool keypad = false)
{
    return {down(qtKey, text, keypad), up(qtKey)};
}

int keyOf(QChar c)
{
    if (c >= u'a' && c <= u'z')
        return Qt::Key_A + (c.unicode() - u'a');
    if (c >= u'A' && c <= u'Z')
        return Qt::Key_A + (c.unicode() - u'A');
    return c.unicode();  // digits, comma, full stop, blank and minus are their own Qt keys
}

// The text typed key by key, capitals with Shift held around them.
KeySteps typed(const QString& text)
{
    KeySteps steps;
    for (const QChar c : text) {
        const bool capital = c >= u'A' && c <= u'Z';
        if (capital)
            steps << down(Qt::Key_Shift);
        steps << click(keyOf(c), QString(c));
        if (capital)
            steps << up(Qt::Key_Shift);
    }
    return steps;
}

const KeySteps Enter = click(Qt::Key_Return, QStringLiteral("\r"));

}  // namespace

class TestScanAssembler : public QObject {
    Q_OBJECT
private slots:
    void payloads_data();
    void payloads();
    void pendingTextAndTakenKeys();
};

void TestScanAssembler::payloads_data()
{
    QTest::addColumn<KeySteps>("steps");
    QTest::addColumn<QStringList>("payloads");
    QTest::addColumn<QString>("pending");

    const QString sample = QStringLiteral("01,10,044031800111,12345678,88.50,20190401,12345678901234567890,A1B2,");
    QTest::newRow("payload and Enter") << typed(sample) + Enter << QStringList {sample} << QString();
    QTest::newRow("keypad Enter completes")
        << typed(QStringLiteral("12,34")) + click(Qt::Key_Enter, QStringLiteral("\r"), true)
        << QStringList {QStringLiteral("12,34")} << QString();
    QTest::newRow("Enter alone") << Enter << QStringList {QString()} << QString();
    QTest::newRow("no Enter yet") << typed(QStringLiteral("12,34")) << QStringList {} << QStringLiteral("12,34");
    QTest::newRow("two payloads in a row") << typed(QStringLiteral("1,2")) + Enter + typed(QStringLiteral("3")) + Enter
                                           << QStringList {QStringLiteral("1,2"), QStringLiteral("3")} << QString();
    // Shift down, key down, Shift up, key up: the key types what its press typed.
    QTest::newRow("Shift let go before the key")
        << KeySteps {down(Qt::Key_Shift), down(Qt::Key_QuoteDbl, QStringLiteral("\"")), up(Qt::Key_Shift),
               up(Qt::Key_QuoteDbl), down(Qt::Key_Shift), down(Qt::Key_A, QStringLiteral("A")), up(Qt::Key_Shift),
               up(Qt::Key_A)} +
            Enter
        << QStringList {QStringLiteral("\"A")} << QString();
    QTest::newRow("capitals and small letters")
        << typed(QStringLiteral("AbC")) << QStringList {} << QStringLiteral("AbC");
    // The Enter that closed a dialog: its release reaches the desk, its press did not.
    QTest::newRow("release without its press")
        << KeySteps {up(Qt::Key_Return), up(Qt::Key_D)} + typed(QStringLiteral("7")) << QStringList {}
        << QStringLiteral("7");
    // X11 flags a key repeated 1 ms apart as auto-repeat; every press and release counts.
    QTest::newRow("repeated digit") << typed(QStringLiteral("0011")) + Enter << QStringList {QStringLiteral("0011")}
                                    << QString();
    QTest::newRow("a repeat without release counts once more at the release")
        << KeySteps {down(Qt::Key_1, QStringLiteral("1")), down(Qt::Key_1, QStringLiteral("1")), up(Qt::Key_1)}
        << QStringList {} << QStringLiteral("1");
    QTest::newRow("keys count in the order of their releases")
        << KeySteps {down(Qt::Key_A, QStringLiteral("a")), down(Qt::Key_B, QStringLiteral("b")), up(Qt::Key_B),
               up(Qt::Key_A)}
        << QStringList {} << QStringLiteral("ba");
    QTest::newRow("Backspace takes back a character")
        << typed(QStringLiteral("123")) + click(Qt::Key_Backspace, QStringLiteral("\b")) + Enter
        << QStringList {QStringLiteral("12")} << QString();
    QTest::newRow("keys a scanner never sends are ignored") << click(Qt::Key_Left) + click(Qt::Key_Home) +
            click(Qt::Key_Delete, QStringLiteral("\x7f")) + click(Qt::Key_Slash, QStringLiteral("/"), true) +
            typed(QStringLiteral("5")) << QStringList {} << QStringLiteral("5");
    QTest::newRow("keys without text") << click(Qt::Key_A) + click(Qt::Key_7, QString(), true) + click(Qt::Key_Comma) +
            click(Qt::Key_Period) + click(Qt::Key_Minus) + click(Qt::Key_Space)
                                       << QStringList {} << QStringLiteral("a7,.- ");
    QTest::newRow("control characters type nothing") << click(Qt::Key_Escape, QStringLiteral("\x1b")) +
            click(Qt::Key_C, QStringLiteral("\x03")) + click(Qt::Key_Shift) +
            click(Qt::Key_F5) << QStringList {} << QString();
    QTest::newRow("Tab types a tab") << click(Qt::Key_Tab, QStringLiteral("\t")) << QStringList {}
                                     << QStringLiteral("\t");
    QTest::newRow("keypad digits and full stop")
        << click(Qt::Key_8, QStringLiteral("8"), true) + click(Qt::Key_Period, QStringLiteral("."), true)
        << QStringList {} << QStringLiteral("8.");
}

void TestScanAssembler::payloads()
{
    QFETCH(KeySteps, steps);
    ScanAssembler assembler;
    QSignalSpy completed(&assembler, &ScanAssembler::payloadCompleted);
    for (const KeyStep& step : steps) {
        if (step.press)
            assembler.press(step.keyId, step.qtKey, step.keypad, step.text);
        else
            assembler.release(step.keyId);
    }
    QStringList payloads;
    for (const QList<QVariant>& signal : completed)
        payloads.append(signal.at(0).toString());
    QTEST(payloads, "payloads");
    QTEST(assembler.pendingText(), "pending");
}

void TestScanAssembler::pendingTextAndTakenKeys()
{
    ScanAssembler assembler;
    QVERIFY(assembler.press(38, Qt::Key_A, false, QStringLiteral("a")));
    QVERIFY(!assembler.press(113, Qt::Key_Left, false, QString()));
    QVERIFY(!assembler.release(113));
    QVERIFY(!assembler.release(36));
    QVERIFY(assembler.release(38));
    QVERIFY(!assembler.release(38));
    QCOMPARE(assembler.pendingText(), QStringLiteral("a"));
    assembler.clear();
    QCOMPARE(assembler.pendingText(), QString());
}

QTEST_GUILESS_MAIN(TestScanAssembler)
#include "tst_scanassembler.moc"
