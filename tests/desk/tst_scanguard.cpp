#include "desk/ScanGuard.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

// The guard alone: key events of a receiver that records what reaches it.
class TestScanGuard : public QObject {
    Q_OBJECT
private slots:
    void keys_data();
    void keys();
};

namespace {

// Records each key event it gets: "+a" for a press of a, "-a" for its release, "+⏎" for Enter.
class Receiver : public QObject {
public:
    QStringList got;
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return QObject::event(event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->key() == Qt::Key_Return ? QStringLiteral("⏎") : key->text();
        got.append((event->type() == QEvent::KeyPress ? u'+' : u'-') + text);
        return true;
    }
};

// Types the text through the guard into the receiver, `gapMs` apart, each
// key released before the next; "\n" is Enter.
void type(ScanGuard& guard, Receiver& receiver, const QString& text, int gapMs)
{
    quint64 time = 1000;
    for (const QChar c : text) {
        const bool enter = c == u'\n';
        const int qtKey = enter ? int(Qt::Key_Return) : int(c.toUpper().unicode());
        const QString typed = enter ? QStringLiteral("\r") : QString(c);
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, qtKey, Qt::NoModifier, typed);
            event.setTimestamp(time);
            if (!guard.take(&receiver, event))
                QCoreApplication::sendEvent(&receiver, &event);
        }
        time += gapMs;
    }
}

QStringList keysOf(const QString& text)
{
    QStringList keys;
    for (const QChar c : text) {
        const QString shown = c == u'\n' ? QStringLiteral("⏎") : QString(c);
        keys << u'+' + shown << u'-' + shown;
    }
    return keys;
}

}  // namespace

void TestScanGuard::keys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<QString>("scan");  // null: none
    QTest::addColumn<QStringList>("reached");  // what the receiver got in the end

    const QString payload = QStringLiteral("01,10,044031800111,12345678,88.50,20190401,1,x");
    QTest::newRow("a scanner's run") << payload + u'\n' << 1 << payload << QStringList();
    QTest::newRow("a person's name and Enter")
        << QStringLiteral("wangwu\n") << 120 << QString() << keysOf(QStringLiteral("wangwu\n"));
    QTest::newRow("a fast short run and Enter: a person's")
        << QStringLiteral("1234567\n") << 2 << QString() << keysOf(QStringLiteral("1234567\n"));
    QTest::newRow("a fast run without Enter") << payload << 1 << QString() << keysOf(payload);
}

void TestScanGuard::keys()
{
    QFETCH(QString, typed);
    QFETCH(int, gapMs);
    QFETCH(QString, scan);
    QFETCH(QStringList, reached);
    ScanGuard guard;
    Receiver receiver;
    QSignalSpy scans(&guard, &ScanGuard::scanTyped);
    type(guard, receiver, typed, gapMs);
    // The last keys wait for HoldMs, then arrive in the order typed.
    QTRY_COMPARE_WITH_TIMEOUT(receiver.got, reached, 10 * ScanGuard::HoldMs);
    QTest::qWait(2 * ScanGuard::HoldMs);
    QCOMPARE(receiver.got, reached);
    QCOMPARE(scans.size(), scan.isNull() ? 0 : 1);
    if (!scan.isNull()) {
        QCOMPARE(scans.first().at(0).toString(), scan);
        QCOMPARE(scans.first().at(1).value<QObject*>(), &receiver);
    }
}

QTEST_MAIN(TestScanGuard)
#include "tst_scanguard.moc"
