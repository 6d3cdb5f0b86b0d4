#include "tests/desk/DeskUnderX.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// The real desk under a small window manager (openbox), which frames its
// windows with title bars: the invoice-file list opens beside the desk with
// its whole frame inside the screen's available area, off the desk and its
// links. A screenshot of each screen goes to the folder FPHX_SCREENSHOTS
// names, when it names one.
class TestDeskUnderOpenbox : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fileListIsPlacedInsideTheScreen_data();
    void fileListIsPlacedInsideTheScreen();

private:
    static QList<int> numbers(const QString& text);
    // A window's frame: its area grown by the borders the window manager drew.
    static QRect frameOf(const DeskUnderX& x, const QString& window);
};

void TestDeskUnderOpenbox::initTestCase()
{
    const QStringList missing = DeskUnderX::missing({QStringLiteral("Xvfb"), QStringLiteral("xdotool"),
        QStringLiteral("openbox"), QStringLiteral("xwininfo"), QStringLiteral("xprop")});
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing.join(u' ') + QStringLiteral(" is not installed (scripts/bootstrap installs it)")));
}

QList<int> TestDeskUnderOpenbox::numbers(const QString& text)
{
    QList<int> found;
    for (const QRegularExpressionMatch& match : QRegularExpression(QStringLiteral("-?\\d+")).globalMatch(text))
        found.append(match.captured().toInt());
    return found;
}

QRect TestDeskUnderOpenbox::frameOf(const DeskUnderX& x, const QString& window)
{
    const QString info = x.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    const auto field = [&](const QString& name) {
        const QRegularExpressionMatch match =
            QRegularExpression(QRegularExpression::escape(name) + QStringLiteral(":\\s*(-?\\d+)")).match(info);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    const QRect client(field(QStringLiteral("Absolute upper-left X")), field(QStringLiteral("Absolute upper-left Y")),
        field(QStringLiteral("Width")), field(QStringLiteral("Height")));
    const QString extentsText =
        x.run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")});
    const QList<int> extents = numbers(extentsText.section(u'=', 1));  // left, right, top, bottom
    if (extents.size() != 4)
        return {};
    return client.adjusted(-extents[0], -extents[2], extents[1], extents[3]);
}

void TestDeskUnderOpenbox::fileListIsPlacedInsideTheScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::newRow("1024x768") << QSize(1024, 768);
    QTest::newRow("1366x768") << QSize(1366, 768);
}

void TestDeskUnderOpenbox::fileListIsPlacedInsideTheScreen()
{
    QFETCH(QSize, screen);
    DeskUnderX x;
    QVERIFY2(x.startServer(screen), "no virtual X server could be started");
    QVERIFY2(x.startWindowManager(QStringLiteral("openbox")), "openbox did not take the screen");

    // Enough files to fill the list, none of them an invoice file: each is listed at once.
    QTemporaryDir files;
    for (int i = 0; i < 60; ++i) {
        QFile file(files.filePath(QStringLiteral("说明%1.txt").arg(i, 2, 10, QLatin1Char('0'))));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("no invoice");
    }
    QTemporaryDir program;
    QProcess desk;
    auto stop = qScopeGuard([&desk] { DeskUnderX::stopDesk(desk); });
    const QString deskWindow = x.startDesk(program, desk);
    QVERIFY2(!deskWindow.isEmpty(), "the desk's window did not appear");

    // The link 导入文件夹 in the bottom panel, then the folder typed into the dialog.
    x.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), deskWindow, QStringLiteral("155"),
        QStringLiteral("308"), QStringLiteral("click"), QStringLiteral("1")});
    const QString dialog = x.waitForWindow(QStringLiteral("导入发票文件"));
    QVERIFY2(!dialog.isEmpty(), "the folder dialog did not appear");
    x.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog});
    x.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("2"), files.path()});
    x.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    QTRY_COMPARE_WITH_TIMEOUT(DeskUnderX::logCount(program, QStringLiteral("发票文件：")), 60, 60000);

    // The dialog has the list's title: the list is the one left once the dialog has gone.
    QString list;
    QTRY_VERIFY_WITH_TIMEOUT((list = x.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--name"), QStringLiteral("^导入发票文件$")}))
                                 .count(u'\n') == 0 &&
            !list.isEmpty() && list != dialog,
        20000);

    const QList<int> workArea = numbers(
        x.run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")}).section(u'=', 1));
    QVERIFY(workArea.size() >= 4);
    const QRect available(workArea[0], workArea[1], workArea[2], workArea[3]);
    const QRect deskFrame = frameOf(x, deskWindow);
    // Placed once framed by the window manager, which may take a moment.
    QRect listFrame;
    QDeadlineTimer deadline(10000);
    do {
        QTest::qWait(200);
        listFrame = frameOf(x, list);
    } while (!available.contains(listFrame) && !deadline.hasExpired());
    const QString where = QStringLiteral("desk %1,%2 %3x%4; list %5,%6 %7x%8; available %9,%10 %11x%12")
                              .arg(deskFrame.x())
                              .arg(deskFrame.y())
                              .arg(deskFrame.width())
                              .arg(deskFrame.height())
                              .arg(listFrame.x())
                              .arg(listFrame.y())
                              .arg(listFrame.width())
                              .arg(listFrame.height())
                              .arg(available.x())
                              .arg(available.y())
                              .arg(available.width())
                              .arg(available.height());
    if (const QString shots = qEnvironmentVariable("FPHX_SCREENSHOTS"); !shots.isEmpty())
        x.run(QStringLiteral("import"),
            {QStringLiteral("-window"), QStringLiteral("root"),
                QDir(shots).filePath(QStringLiteral("openbox-%1x%2.png").arg(screen.width()).arg(screen.height()))});
    QVERIFY2(!deskFrame.isEmpty() && !listFrame.isEmpty(), qPrintable(where));
    QVERIFY2(listFrame.height() > 150, qPrintable(where));
    QVERIFY2(available.contains(listFrame), qPrintable(where));
    // The links are in the desk's bottom panel: the list keeps off the whole desk.
    QVERIFY2(!listFrame.intersects(deskFrame), qPrintable(where));
    QCOMPARE(desk.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestDeskUnderOpenbox)
#include "tst_desk_openbox.moc"
