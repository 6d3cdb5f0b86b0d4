/*
 * Checks texts that Qt itself supplies, not the program's own. The translations are installed once
 * on the application in initTestCase, and the tests after it build widgets and models and read
 * their labels, so they depend on that step having succeeded.
 */
#include "gui/Translations.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// Qt's own texts in Chinese, as the rest of the program speaks, in a session
// whose locale is not Chinese (the test runs under LANG=C).
class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Under a Chinese locale the tests could pass without showing that the language is
        // independent of the session.
        QCOMPARE(QLocale::system().language(), QLocale::C);
        QVERIFY(InstallQtTranslations(*QCoreApplication::instance()));
    }

    void standardButtonsReadChinese()
    {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
        // Only the beginning is compared, as Qt's translation may append a keyboard mnemonic such
        // as "(&Y)".
        QVERIFY(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")));
        QVERIFY(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")));
    }

    // The date pickers' pop-up calendar: month and weekday names.
    void calendarReadsChinese()
    {
        QCalendarWidget calendar;
        calendar.setFirstDayOfWeek(Qt::Monday);
        calendar.setSelectedDate(QDate(2026, 12, 1));
        // The calendar does not expose its parts, so they are found by Qt's internal object names;
        // the check for null catches a Qt that names them differently.
        auto* month = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(month);
        QCOMPARE(month->text(), QStringLiteral("十二月"));
        auto* days = calendar.findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(days);
        // Row 0 holds the weekday names and column 0 the week numbers, so column 1 is the first
        // day of the week, set to Monday above.
        QCOMPARE(days->model()->index(0, 1).data().toString(), QStringLiteral("周一"));
    }

    // The type column of the file dialogs.
    void fileDialogTypesReadChinese()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("exports")));
        QFileSystemModel model;
        const QModelIndex root = model.setRootPath(dir.path());
        // QFileSystemModel reads folders in a background thread, so the row appears only after the
        // event loop has run.
        QTRY_COMPARE(model.rowCount(root), 1);
        QCOMPARE(model.type(model.index(0, 0, root)), QStringLiteral("文件夹"));
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("名称"));
    }
};

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
