/*
 * Drives the import dialog as a user would, by typed paths and clicked buttons, and checks what it
 * shows, whether it stays open and which rows reach the store. Every test starts with a new
 * program folder, recorder of dialogs and dialog window. The import runs on a worker, so a test
 * starts it, waits for the window to hide or its import button to come back, and only then reads
 * messages and rows. Answers to file and message dialogs are queued before the click that asks for
 * them. The last test drives the records window instead, with a handler standing in for the
 * dialog.
 */
#include "records/ImportDialog.h"
#include "records/RecordsWindow.h"
#include "store/Reimbursements.h"
#include "store/StoreSession.h"
#include "tests/import/ImportFixtures.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/ProgramFolderFixture.h"
#include "xls/XlsWriter.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <memory>

// Qt Test calls init() and cleanup() around each test, and around every data row of those with a
// _data function, so no stored row or queued answer passes from one to the next.
class ImportDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void controls();
    void pathIsChecked_data();
    void pathIsChecked();
    void successfulImportClosesTheWindow_data();
    void successfulImportClosesTheWindow();
    void allDuplicatesStillClose();
    void refusedWorkbookThenCorrectOne();
    void secondPressAndClosingRefusedDuringImport();
    void stoppedImportShowsWhyAndStaysOpen();
    void destroyedDuringImportServesItToTheEnd();
    void browseFillsThePath();
    void templateDownload_data();
    void templateDownload();
    void templateDownloadCancelled();
    void recordsWindowSearchesAgainAfterImport();

private:
    void startImport(const QString& path)
    {
        edit()->setText(path);
        button("startImportButton")->click();
    }
    // For imports that leave the window open: the import button being enabled again marks the end.
    // A timeout here returns from this helper only, so the calling test goes on to its own checks
    // with the failure already recorded.
    void waitForWorker()
    {
        QTRY_VERIFY_WITH_TIMEOUT(button("startImportButton")->isEnabled(), 20000);
        // Delivers events still queued when the button came back, before the caller looks at
        // labels and messages.
        QCoreApplication::processEvents();
    }
    QLineEdit* edit() const { return form_->findChild<QLineEdit*>("workbookPathEdit"); }
    QLabel* label(const char* name) const { return form_->findChild<QLabel*>(name); }
    QPushButton* button(const char* name) const { return form_->findChild<QPushButton*>(name); }

    // The order of these three matters: members are destroyed from the last to the first, so the
    // window goes before the recorder and the folder it works with.
    std::unique_ptr<ProgramFolderFixture> folder_;
    std::unique_ptr<FakeDialogs> dialogs_;
    std::unique_ptr<ImportDialog> form_;
};

void ImportDialogTest::init()
{
    folder_ = std::make_unique<ProgramFolderFixture>();
    // Set up before the window exists, so that it is in place for the first dialog the window
    // opens.
    dialogs_ = std::make_unique<FakeDialogs>();
    form_ = std::make_unique<ImportDialog>(folder_->context());
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void ImportDialogTest::cleanup()
{
    // The window goes first because taking it down can still finish an import, which writes rows
    // to the folder and shows a message through the recorder.
    form_.reset();
    dialogs_.reset();
    folder_.reset();
}

void ImportDialogTest::controls()
{
    QCOMPARE(form_->windowTitle(), QStringLiteral("导入Excel数据"));
    QCOMPARE(label("promptLabel")->text(), QStringLiteral("请选择需要导入的Excel表"));
    QCOMPARE(label("templateLink")->text(), QStringLiteral("下载模板"));
    QVERIFY(label("templateLink")->font().underline());
    QCOMPARE(button("browseButton")->text(), QStringLiteral("浏览"));
    QCOMPARE(button("startImportButton")->text(), QStringLiteral("导入"));
    QCOMPARE(label("importingLabel")->text(), QStringLiteral("正在导入，请耐心等待。。。"));
    // init() has shown the window, so a label that is not visible is hidden itself and not merely
    // inside a hidden parent.
    QVERIFY(!label("importingLabel")->isVisible());
    QCOMPARE(label("countPrefixLabel")->text() + label("importCountLabel")->text() + label("countSuffixLabel")->text(),
        QStringLiteral("共0条"));
}

// Each row fails for a reason of its own: no path, a file that does not exist, a file that exists
// with the wrong ending, and a folder with the right ending. Only the empty path has its own
// message.
void ImportDialogTest::pathIsChecked_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << ""
                           << "请选择Excel表！";
    QTest::newRow("missing file") << "missing.xls"
                                  << "请选择有效的Excel表！";
    QTest::newRow("not .xls") << "data.csv"
                              << "请选择有效的Excel表！";
    QTest::newRow("a folder") << "folder.xls"
                              << "请选择有效的Excel表！";
}

void ImportDialogTest::pathIsChecked()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    // The temporary QFile closes at the end of the statement and leaves an empty data.csv behind,
    // so that row is refused for its ending and not for being missing.
    QFile(folder_->filePath("data.csv")).open(QIODevice::WriteOnly);
    QDir(folder_->path()).mkdir("folder.xls");
    // An empty path is passed as it is; joined to the folder it would no longer be empty.
    startImport(path.isEmpty() ? path : folder_->filePath(path));
    waitForWorker();
    QCOMPARE(dialogs_->messageTexts(), QStringList {message});
    QCOMPARE(dialogs_->lastMessage()->caption, QStringLiteral("提示"));
    QCOMPARE(dialogs_->lastMessage()->owner.data(), form_.get());
    QVERIFY(form_->isVisible());
    QVERIFY(!label("importingLabel")->isVisible());
    QVERIFY(storedRows(folder_->context()).isEmpty());
}

void ImportDialogTest::successfulImportClosesTheWindow_data()
{
    QTest::addColumn<QString>("workbook");
    QTest::newRow(".xls") << "reordered";
    QTest::newRow(".xlsx") << "kinds.xlsx";
}

void ImportDialogTest::successfulImportClosesTheWindow()
{
    QFETCH(QString, workbook);
    // Connected before the import starts, so that an early or repeated finished signal would be
    // counted too.
    QSignalSpy finished(form_.get(), &QDialog::finished);
    startImport(fixtureWorkbook(workbook));
    QTRY_VERIFY_WITH_TIMEOUT(!form_->isVisible(), 20000);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(dialogs_->messageTexts(), QStringList {QStringLiteral("导入完毕, 总共 3 条数据，成功 3 条，失败 0 条！")});
    QCOMPARE(dialogs_->lastMessage()->owner.data(), form_.get());
    QCOMPARE(label("importCountLabel")->text(), QStringLiteral("3"));
    QVERIFY(!label("importingLabel")->isVisible());
    QCOMPARE(storedRows(folder_->context()).size(), 3);
}

void ImportDialogTest::allDuplicatesStillClose()
{
    startImport(fixtureWorkbook("reordered"));
    QTRY_VERIFY_WITH_TIMEOUT(!form_->isVisible(), 20000);
    // A new window for the second run, since the first closed itself. The store keeps the three
    // rows of the first run, so all three are refused as duplicates: 0 stored and 3 failed out of
    // 3.
    form_ = std::make_unique<ImportDialog>(folder_->context());
    form_->show();
    // Drops the summary of the first import, so the comparison below sees the second one alone.
    dialogs_->clear();
    startImport(fixtureWorkbook("reordered"));
    QTRY_VERIFY_WITH_TIMEOUT(!form_->isVisible(), 20000);
    QCOMPARE(dialogs_->messageTexts(), QStringList {QStringLiteral("导入完毕, 总共 3 条数据，成功 0 条，失败 3 条！")});
}

void ImportDialogTest::refusedWorkbookThenCorrectOne()
{
    startImport(fixtureWorkbook("five_columns"));
    waitForWorker();
    QCOMPARE(dialogs_->messageTexts(), QStringList {QStringLiteral("请选择有效的Excel表！")});
    QVERIFY(form_->isVisible());
    QVERIFY(!label("importingLabel")->isVisible());
    QVERIFY(button("startImportButton")->isEnabled());

    // The same window is used again, which shows that a refusal leaves it ready for another path.
    startImport(fixtureWorkbook("named_sheet"));
    QTRY_VERIFY_WITH_TIMEOUT(!form_->isVisible(), 20000);
    QCOMPARE(storedRows(folder_->context()).size(), 1);
}

void ImportDialogTest::secondPressAndClosingRefusedDuringImport()
{
    // The window learns of the end from the worker's signal, which waits for
    // the window thread; this test holds it until it has tried everything.
    startImport(fixtureWorkbook("reordered"));
    QVERIFY(!button("startImportButton")->isEnabled());
    QVERIFY(label("importingLabel")->isVisible());
    // Calls the slot by name and so gets past the disabled button; the window itself has to refuse
    // a second start. Had it started one, the end of the test would find more than the single
    // summary.
    QVERIFY(QMetaObject::invokeMethod(form_.get(), "startImport"));
    form_->close();
    QVERIFY(form_->isVisible());
    // Escape is tried apart from close(), since QDialog handles that key itself.
    QTest::keyClick(form_.get(), Qt::Key_Escape);
    QVERIFY(form_->isVisible());

    QTRY_VERIFY_WITH_TIMEOUT(!form_->isVisible(), 20000);
    QCOMPARE(dialogs_->messageTexts(), QStringList {QStringLiteral("导入完毕, 总共 3 条数据，成功 3 条，失败 0 条！")});
    QCOMPARE(storedRows(folder_->context()).size(), 3);
}

void ImportDialogTest::stoppedImportShowsWhyAndStaysOpen()
{
    const QString path = folder_->filePath("stops.xls");
    Xls::WorkbookWriter writer;
    writer.appendRow({QStringLiteral("发票代码"), QStringLiteral("发票号码"), QStringLiteral("开票金额"),
        QStringLiteral("开票日期"), QStringLiteral("报销时间"), QStringLiteral("报销人")});
    // The headings are row 1 of the sheet, so this is the row 2 the message names. Its amount has
    // three decimals, which cannot be held to the cent.
    writer.appendRow({QStringLiteral("0440019001"), QStringLiteral("00000001"), QStringLiteral("12.345"),
        QStringLiteral("20190409"), QString(), QStringLiteral("张三")});
    QCOMPARE(writer.save(path), QString());
    startImport(path);
    waitForWorker();
    QCOMPARE(dialogs_->messageTexts().size(), 1);
    // Only the beginning is compared; what follows the reason is left open.
    QVERIFY(dialogs_->lastMessage()->text.startsWith(
        QStringLiteral("导入在工作表“Sheet1”第 2 行停止：开票金额 12.345 不是精确到分的金额")));
    QCOMPARE(dialogs_->lastMessage()->caption, QStringLiteral("出现异常"));
    QCOMPARE(dialogs_->lastMessage()->icon, QMessageBox::Warning);
    QCOMPARE(dialogs_->lastMessage()->owner.data(), form_.get());
    QVERIFY(form_->isVisible());
    QVERIFY(!label("importingLabel")->isVisible());
    QVERIFY(storedRows(folder_->context()).isEmpty());
}

// The window taken down while its import runs (the program quits): the
// import goes on to its summary, whose message is still shown.
void ImportDialogTest::destroyedDuringImportServesItToTheEnd()
{
    startImport(fixtureWorkbook("reordered"));
    QVERIFY(label("importingLabel")->isVisible());
    // Nothing turns the event loop after this line, so the message and the three rows must be
    // there by the time the destructor returns. cleanup() then resets an empty pointer, which does
    // nothing.
    form_.reset();
    QCOMPARE(dialogs_->messageTexts(), QStringList {QStringLiteral("导入完毕, 总共 3 条数据，成功 3 条，失败 0 条！")});
    QCOMPARE(storedRows(folder_->context()).size(), 3);
}

void ImportDialogTest::browseFillsThePath()
{
    // One answer for two clicks: the second finds the queue empty, which counts as cancelling.
    dialogs_->fileAnswers.enqueue(QStringLiteral("/data/发票.xls"));
    button("browseButton")->click();
    QCOMPARE(QDir::fromNativeSeparators(edit()->text()), QStringLiteral("/data/发票.xls"));
    QCOMPARE(dialogs_->calls.last().extra, QStringLiteral("*.xls;*.xlsx (*.xls *.xlsx)"));
    button("browseButton")->click();  // cancelled: the path stays
    QCOMPARE(QDir::fromNativeSeparators(edit()->text()), QStringLiteral("/data/发票.xls"));
}

// An empty savedAs means no template may be saved. The replace answer is queued for every row, but
// only the two rows that expect the question use it.
void ImportDialogTest::templateDownload_data()
{
    QTest::addColumn<bool>("templateShipped");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QString>("typed");  // the name typed in the save dialog
    QTest::addColumn<QString>("savedAs");  // the file the template is under afterwards, if any
    QTest::addColumn<QMessageBox::StandardButton>("replace");  // the answer when a file is there
    QTest::addColumn<QStringList>("messages");
    const QString question = QStringLiteral("已存在。\n要替换它吗？");
    QTest::newRow("under the name typed")
        << true << true << "20190409012040_模板.xls"
        << "20190409012040_模板.xls" << QMessageBox::Yes << QStringList {"模板下载完成！"};
    QTest::newRow("a name typed without its extension")
        << true << true << "我的模板"
        << "我的模板.xls" << QMessageBox::Yes << QStringList {"模板下载完成！"};
    QTest::newRow("replacing a file, asked")
        << true << true << "模板.xls"
        << "模板.xls" << QMessageBox::Yes << QStringList {question, "模板下载完成！"};
    QTest::newRow("a file kept, asked") << true << true << "模板.xls"
                                        << "" << QMessageBox::No << QStringList {question};
    QTest::newRow("a file where the folder should be") << true << false << "模板.xls"
                                                       << "" << QMessageBox::Yes << QStringList {"模板下载失败！"};
    QTest::newRow("no template shipped") << false << true << "新模板.xls"
                                         << "" << QMessageBox::Yes << QStringList {"模板下载失败！"};
}

// The folder out already holds a 模板.xls with the text "old", so typing that name meets an existing
// file while the other names do not.
void ImportDialogTest::templateDownload()
{
    QFETCH(bool, templateShipped);
    QFETCH(bool, folderExists);
    QFETCH(QString, typed);
    QFETCH(QString, savedAs);
    QFETCH(QMessageBox::StandardButton, replace);
    QFETCH(QStringList, messages);
    const QString staged = qEnvironmentVariable("FPHX_STAGE_DIR") + QStringLiteral("/模板.xls");
    if (templateShipped)
        QVERIFY(QFile::copy(staged, folder_->filePath("模板.xls")));
    const QString target = folder_->filePath("out");
    if (folderExists) {
        QVERIFY(QDir().mkpath(target));
        // A file of an earlier download, under the name 模板.xls.
        QFile old(target + "/模板.xls");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    } else {
        QFile(target).open(QIODevice::WriteOnly);  // a plain file cannot take the copy
    }
    dialogs_->fileAnswers.enqueue(target + u'/' + typed);
    dialogs_->buttonAnswers.enqueue(replace);

    QTest::mouseClick(label("templateLink"), Qt::LeftButton);

    QCOMPARE(dialogs_->calls.first().kind, QStringLiteral("save"));
    QVERIFY(dialogs_->calls.first().text.endsWith(QStringLiteral("_模板.xls")));
    // Compares the length alone, as the time in the name changes: 14 digits and the 7 characters
    // of _模板.xls make 21.
    QCOMPARE(dialogs_->calls.first().text.size(), QStringLiteral("20190409012040_模板.xls").size());
    const QStringList shown = dialogs_->messageTexts();
    QCOMPARE(shown.size(), messages.size());
    // Compared by their endings, because the question has more text in front of the part given in
    // the data.
    for (int i = 0; i < shown.size(); ++i)
        QVERIFY2(shown[i].endsWith(messages[i]), qPrintable(shown[i]));
    if (!shown.isEmpty() && shown.last().startsWith(QStringLiteral("模板")))
        QCOMPARE(dialogs_->lastMessage()->caption, QStringLiteral("提示"));
    if (savedAs.isEmpty()) {
        // With nothing saved, the earlier file must still hold its old text. Where out is a plain
        // file there is no earlier file to look at.
        if (folderExists) {
            QFile old(target + "/模板.xls");
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("old"));
        }
        return;
    }
    QFile copy(target + u'/' + savedAs), original(staged);
    QVERIFY(copy.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), original.readAll());
    // Replacing 模板.xls leaves one file; any other name leaves two, the earlier file and the new
    // copy.
    QCOMPARE(QDir(target).entryList(QDir::Files).size(), savedAs == QStringLiteral("模板.xls") ? 1 : 2);
}

void ImportDialogTest::templateDownloadCancelled()
{
    // No answer is queued, so the save dialog is cancelled: it stays the only call, with no
    // message after it.
    QTest::mouseClick(label("templateLink"), Qt::LeftButton);
    QCOMPARE(dialogs_->calls.size(), 1);
    QVERIFY(dialogs_->messageTexts().isEmpty());
}

void ImportDialogTest::recordsWindowSearchesAgainAfterImport()
{
    form_.reset();
    RecordsWindow records(folder_->context());
    const QAbstractItemModel* rows = records.findChild<QTableView*>("recordsGrid")->model();
    // Waits for the window's first search, so that the 0 below is its result and not a grid still
    // being filled.
    QTRY_VERIFY(!records.isBusy());
    QCOMPARE(rows->rowCount(), 0);
    bool opened = false;
    // Takes the place of running the dialog: it notes which form was opened and under which
    // parent, then stores a row as an import would. It returns Rejected, so the window has to
    // search again even when the dialog was not accepted.
    dialogs_->formHandler = [&](QDialog* form) {
        opened = qobject_cast<ImportDialog*>(form) != nullptr && form->parent() == &records;
        StoreSession(folder_->context())
            .record({QStringLiteral("00000001"), QStringLiteral("0440"), ReimbursementTimeNow(), QStringLiteral("2"),
                QString(), QStringLiteral("20190409"), QString(), QStringLiteral("张三")});
        return int(QDialog::Rejected);
    };
    records.findChild<QPushButton*>("importButton")->click();
    QVERIFY(opened);
    // Retried, because the new search is answered after click() has returned.
    QTRY_COMPARE(rows->rowCount(), 1);
}

QTEST_MAIN(ImportDialogTest)
#include "tst_import_dialog.moc"
