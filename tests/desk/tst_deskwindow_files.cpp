/*
 * Runs the desk window inside the test process and feeds it generated PDFs and pictures through
 * scripted dialog answers, synthesized drop events or a direct import call. Reading goes on after
 * these calls return, so most tests wait until the result list holds a line per file before they
 * compare its text with the database rows, the counter or the log. Each test builds its own desk
 * and temporary folder, so none depends on another's rows.
 */
#include "tests/desk/DeskFixture.h"
#include "tests/invoicefiles/InvoiceFileFixtures.h"

#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QUrl>

using namespace InvoiceFileFixtures;

// Invoice files on the desk: picked through the links or dropped on the
// window, read off the GUI thread, listed with their outcomes and recorded.
class TestDeskWindowFiles : public QObject {
    Q_OBJECT
private slots:
    void folderOfFiveIsListedAndRecorded();
    void droppedFileOfAScannedInvoiceIsRefused();
    void pickedFilesAreRead();
    void closingStopsAfterTheCurrentFile();
    void rowRefusedByTheDatabaseIsListedAndLogged();

private:
    static QStringList listed(const DeskFixture& desk);
    static void drop(DeskWindow& form, const QStringList& paths);
};

// Without a list widget the result is empty, so a waiting test times out on the count instead of
// crashing.
QStringList TestDeskWindowFiles::listed(const DeskFixture& desk)
{
    QStringList lines;
    const auto* list = desk.form->findChild<QListWidget*>(QStringLiteral("fileResultList"));
    for (int i = 0; list && i < list->count(); ++i)
        lines.append(list->item(i)->text());
    return lines;
}

// Sends the enter event first and goes on to the drop only if the window accepted it. sendEvent
// delivers before it returns, so the mime data on the stack outlives both events. A failed QVERIFY
// here leaves only this helper; the caller runs on.
void TestDeskWindowFiles::drop(DeskWindow& form, const QStringList& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data.setUrls(urls);
    const QPointF centre = QRectF(form.rect()).center();
    QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent dropped(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &dropped);
}

void TestDeskWindowFiles::folderOfFiveIsListedAndRecorded()
{
    DeskFixture desk({QStringLiteral("张三")});
    desk.open();
    QTemporaryDir folder;
    writePdf(folder.filePath(QStringLiteral("1 digital.pdf")), {DigitalPayload});
    printedCode(OlderPayload).save(folder.filePath(QStringLiteral("2 older.png")));
    writePdf(folder.filePath(QStringLiteral("3 blank.pdf")), {std::nullopt});
    // The PDF header lets this file pass the check by content, so it goes on to be read and fails
    // there. The text named .jpg below is turned away before any reading.
    writeBytes(folder.filePath(QStringLiteral("4 damaged.pdf")), "%PDF-1.4\n" + QByteArray(500, '\x07'));
    writeBytes(folder.filePath(QStringLiteral("5 text.jpg")), "not a picture");
    writeBytes(folder.filePath(QStringLiteral("notes.txt")), "no invoice file by its content");

    // The answer has to be queued before the click that opens the dialog.
    desk.dialogs.fileAnswers.enqueue(folder.path());
    desk.click("importFolderLink");
    QCOMPARE(desk.dialogs.calls.last().kind, QStringLiteral("folder"));
    // Checked before the event loop runs again, while the results are still to come.
    QVERIFY(desk.form->findChild<QProgressBar*>(QStringLiteral("fileProgressBar"))->isVisible());
    QTRY_COMPARE(listed(desk).size(), 6);
    // What is no invoice file by its content is listed at once, skipped.
    QCOMPARE(listed(desk),
        QStringList({QStringLiteral("5 text.jpg：不是发票文件"), QStringLiteral("notes.txt：不是发票文件"),
            QStringLiteral("1 digital.pdf：报销成功"), QStringLiteral("2 older.png：报销成功"),
            QStringLiteral("3 blank.pdf：不是发票"), QStringLiteral("4 damaged.pdf：文件无法读取")}));
    QVERIFY(!desk.form->findChild<QProgressBar*>(QStringLiteral("fileProgressBar"))->isVisible());
    QCOMPARE(desk.rowCount(), 2);
    // This invoice has no code and is found by its number alone. Entry method 0 is the one a scan
    // gets.
    QCOMPARE(desk.row(QString(), QStringLiteral("24442000000012345678")).value(QStringLiteral("报销方式")).toInt(), 0);
    QCOMPARE(
        desk.row(QStringLiteral("044031900111"), QStringLiteral("12345678")).value(QStringLiteral("报销人")).toString(),
        QStringLiteral("张三"));
    // Six files were listed, but only the two recorded ones count.
    QCOMPARE(desk.child<QLabel>("scanCountLabel")->text(), QStringLiteral("2"));
    QCOMPARE(desk.folder.logLines().filter(QStringLiteral("发票文件：")).size(), 6);
    QVERIFY(desk.capturingKeys());
}

void TestDeskWindowFiles::droppedFileOfAScannedInvoiceIsRefused()
{
    DeskFixture desk({QStringLiteral("张三")});
    DeskWindow& form = desk.open();
    desk.scan(OlderPayload);
    QCOMPARE(desk.rowCount(), 1);
    QTemporaryDir folder;
    const QString photo = folder.filePath(QStringLiteral("photo.jpg"));
    // Turned sideways, the picture must still give the same code and number as the scan, or it
    // would be stored as a second row.
    turned(printedCode(OlderPayload), 90).save(photo);

    drop(form, {photo});
    // A single dropped file shows no progress bar, unlike the folder of six.
    QVERIFY(!desk.form->findChild<QProgressBar*>(QStringLiteral("fileProgressBar"))->isVisible());
    QTRY_COMPARE(listed(desk).size(), 1);
    QVERIFY2(listed(desk)[0].startsWith(QStringLiteral("photo.jpg：已报销 ")) &&
            listed(desk)[0].endsWith(QStringLiteral(" 张三")),
        qPrintable(listed(desk)[0]));
    QCOMPARE(desk.rowCount(), 1);
}

void TestDeskWindowFiles::pickedFilesAreRead()
{
    DeskFixture desk({QStringLiteral("张三")});
    desk.open();
    // With no answer queued the dialog counts as cancelled, and the list stays hidden.
    desk.click("importFilesLink");
    QCOMPARE(desk.dialogs.calls.last().kind, QStringLiteral("openMany"));
    QVERIFY(!desk.form->findChild<QListWidget*>(QStringLiteral("fileResultList"))->isVisible());

    QTemporaryDir folder;
    const QString first = folder.filePath(QStringLiteral("a.pdf"));
    const QString second = folder.filePath(QStringLiteral("b.png"));
    // The first entry carries no payload; the invoice must be found in the second.
    writePdf(first, {std::nullopt, DigitalPayload});
    printedCode(DigitalPayload, 150).save(second);
    // One answer holds several paths, separated by newlines.
    desk.dialogs.fileAnswers.enqueue(first + u'\n' + second);
    desk.click("importFilesLink");
    QTRY_COMPARE(listed(desk).size(), 2);
    // Both files hold the same invoice, so the order matters: a.pdf is recorded first and b.png is
    // then the duplicate, leaving one row.
    QCOMPARE(listed(desk)[0], QStringLiteral("a.pdf：报销成功"));
    QVERIFY(listed(desk)[1].startsWith(QStringLiteral("b.png：已报销 ")));
    QCOMPARE(desk.rowCount(), 1);
}

void TestDeskWindowFiles::closingStopsAfterTheCurrentFile()
{
    DeskFixture desk({QStringLiteral("张三")});
    DeskWindow& form = desk.open();
    QTemporaryDir folder;
    writePdf(folder.filePath(QStringLiteral("blank.pdf")), {std::nullopt});
    QStringList files;
    // Thirty files keep the import busy long enough to be still running when the window closes.
    for (int i = 0; i < 30; ++i) {
        files.append(folder.filePath(QStringLiteral("%1.pdf").arg(i)));
        QFile::copy(folder.filePath(QStringLiteral("blank.pdf")), files.last());
    }
    form.importInvoiceFiles(files);
    QVERIFY(form.isImportingFiles());
    form.close();
    QVERIFY(!form.isImportingFiles());
    // Delivers whatever the reader had already queued; even with that, the list must stay short of
    // 30 lines.
    QCoreApplication::processEvents();
    QVERIFY(listed(desk).size() < 30);
    QCOMPARE(desk.rowCount(), 0);
}

// The desk's store worker records the file; the database's refusal of the
// row comes back to the list and the log as the recording of a scan's would.
void TestDeskWindowFiles::rowRefusedByTheDatabaseIsListedAndLogged()
{
    DeskFixture desk({QStringLiteral("张三")});
    // The trigger makes every insert into the table fail while look-ups still work. It is set up
    // before the desk opens, and the temporary shell is gone by the end of the statement.
    EngineShell(desk.folder.databasePath())
        .execute(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON 发票报销 BEGIN SELECT RAISE(ABORT, 'no room'); END"));
    DeskWindow& form = desk.open();
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("a.pdf"));
    writePdf(file, {DigitalPayload});
    form.importInvoiceFiles({file});
    QTRY_COMPARE(listed(desk).size(), 1);
    const QStringList logged =
        desk.folder.logLines().filter(QStringLiteral("发票文件：") + file + QStringLiteral("，"));
    QCOMPARE(logged.size(), 1);
    // Takes what follows the last "，" of the logged line, which is the outcome after the path. A
    // database message with that comma in it would be cut short here and no longer match the list.
    const QString refusal = logged[0].section(QStringLiteral("，"), -1);
    QVERIFY(!refusal.isEmpty());
    QCOMPARE(listed(desk), QStringList {QStringLiteral("a.pdf：") + refusal});
    QCOMPARE(desk.rowCount(), 0);
    QCOMPARE(desk.child<QLabel>("scanCountLabel")->text(), QStringLiteral("0"));
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestDeskWindowFiles)
#include "tst_deskwindow_files.moc"
