#include "desk/WindowPlacement.h"

#include <QTest>

// The invoice-file list (420 × 220 in a frame of 2 px borders and a 24 px
// title bar) placed beside the desk (567 × 328 in the same frame).
class TestWindowPlacement : public QObject {
    Q_OBJECT
private slots:
    void placed_data();
    void placed();
};

namespace {
const QSize DeskFrame(567 + 4, 328 + 26);
const QSize ListFrame(420 + 4, 220 + 26);
const QSize ListMinimum(200, 150);

QRect centredDesk(const QRect& area)
{
    return {area.center() - QPoint(DeskFrame.width() / 2, DeskFrame.height() / 2), DeskFrame};
}
}  // namespace

void TestWindowPlacement::placed_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("desk");
    QTest::addColumn<QRect>("expected");

    QRect area(0, 0, 1920, 1080);
    QRect desk = centredDesk(area);
    QTest::newRow("room below") << area << desk << QRect(desk.left(), desk.bottom() + 8, 424, 246);
    desk.moveTop(700);
    QTest::newRow("room to the right only") << area << desk << QRect(desk.right() + 8, 700, 424, 246);
    // Title bars counted: the full list would run off the bottom, the right has no room.
    for (const QRect& screen : {QRect(0, 0, 1024, 768), QRect(0, 0, 1366, 768)}) {
        desk = centredDesk(screen);
        QTest::addRow("%dx%d: below, lower", screen.width(), screen.height())
            << screen << desk << QRect(desk.left(), desk.bottom() + 8, 424, screen.bottom() - desk.bottom() - 7);
    }
    area = QRect(0, 0, 1366, 668);
    desk = QRect(QPoint(500, 180), DeskFrame);
    QTest::newRow("to the right, narrower")
        << area << desk << QRect(desk.right() + 8, 180, area.right() - desk.right() - 7, 246);
    area = QRect(0, 0, 800, 600);
    desk = centredDesk(area);
    QTest::newRow("no room: pushed onto the screen") << area << desk << QRect(desk.left(), 600 - 246, 424, 246);
}

void TestWindowPlacement::placed()
{
    QFETCH(QRect, area);
    QFETCH(QRect, desk);
    const QRect placed = PlaceBeside(desk, ListFrame, ListMinimum, area);
    QTEST(placed, "expected");
    QVERIFY(area.contains(placed));
}

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
