// The export dialogue of the records window, writing real files.
#include "base/Codec.h"
#include "base/ProgramContext.h"
#include "records/RecordsModel.h"
#include "records/RecordsWindow.h"
#include "store/ReimbursementColumns.h"
#include "tests/export/XlsxFile.h"
#include "tests/records/ModelWaits.h"
#include "tests/records/RecordsFixture.h"
#include "tests/support/FakeDialogs.h"
#include "tests/xls/FreeXlReader.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

// All three rows are today's and are stored in another order than they are shown: 00000002,
// 00000003, 00000001. The empty amount and name test blank cells, and the quotes in one name test
// that text is written unchanged.
const QList<StoredRow> Rows {
    {"044031900111", "00000001", "88.50", "20190401", DayTime(0, "08:00:00"), "张三", "0"},
    {"044031900111", "00000002", "100", "20190402", DayTime(0, "23:59:59"), "say \"hi\"", "1"},
    {"044031900222", "00000003", "", "20190402", DayTime(0, "12:00:00"), "", "2"},
};
// These texts have to equal the ones the window offers, since a test picks a file type by
// answering with the filter's text.
const QString ExcelFilter = QStringLiteral("Excel工作簿(*.xls)");
const QString XlsxFilter = QStringLiteral("Excel工作簿(*.xlsx)");
const QString TextFilter = QStringLiteral("文本文件(*.txt)");

// Reads an exported text file as GB 18030 with CRLF line ends. A file ending in a line break would
// give an empty last entry, so comparing whole lists also checks the ending. A file that cannot be
// opened gives a marker no export contains.
QStringList textLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    return Codec::fromGb18030(file.readAll()).split(QStringLiteral("\r\n"));
}

}  // namespace

// Exports from the records window into real files and reads them back with separate readers. A
// test queues a path, if needed a filter, and the button answers; the export button then asks for
// the file, for leave to replace an existing one, for confirmation, and finally reports the
// result. The recorded calls keep that order, so their number and position show how far an export
// got. Further tests cover cancelling, a missing folder, a damaged database and a full disk, where
// no success may be reported.
class RecordsWindowExportTest : public QObject {
    Q_OBJECT
private slots:
    // The window is built but not shown, as the buttons can be clicked without that. The rows are
    // stored first so that the opening search finds them.
    void init()
    {
        folder_.emplace();
        StoreManyRows(folder_->context(), Rows);
        dialogs_.emplace();
        form_ = std::make_unique<RecordsWindow>(folder_->context());
        QVERIFY(settled());
    }
    void cleanup()
    {
        // The window was built on the folder's context, so it goes before the folder.
        form_.reset();
        dialogs_.reset();
        folder_.reset();
    }

    void exportsTheWorkbookByDefault()
    {
        // A selection is made so that its absence after the export means something; all rows are
        // written.
        grid()->selectAll();
        const QString chosen = folder_->filePath(QStringLiteral("记录"));
        dialogs_->fileAnswers.enqueue(chosen);
        dialogs_->buttonAnswers.enqueue(QMessageBox::Ok);
        click("exportButton");

        // Three calls in order: the save dialog, the confirmation and the success message.
        QCOMPARE(dialogs_->calls.size(), 3);
        const FakeDialogs::Call& save = dialogs_->calls[0];
        QCOMPARE(save.kind, QStringLiteral("save"));
        QCOMPARE(save.extra, ExcelFilter);
        // Before any export the proposal is a bare name, 14 digits and the title, without folder
        // or extension.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{14}_电子发票报销记录$")).match(save.text).hasMatch(),
            qPrintable(save.text));
        QCOMPARE(dialogs_->calls[1].text, QStringLiteral("确认导出？"));
        QCOMPARE(dialogs_->calls[1].caption, QStringLiteral("确认"));
        QCOMPARE(dialogs_->calls[1].buttons, QMessageBox::Ok | QMessageBox::Cancel);
        // The name was given without an extension, so the selected filter completes it.
        const QString written = chosen + QStringLiteral(".xls");
        QCOMPARE(dialogs_->calls[2].text, QStringLiteral("文件导出成功！\r\n\r\n") + QDir::toNativeSeparators(written));
        QCOMPARE(dialogs_->calls[2].caption, QStringLiteral("导出文件"));
        QCOMPARE(dialogs_->calls[2].icon, QMessageBox::Information);
        QVERIFY(!grid()->selectionModel()->hasSelection());

        FreeXlReader book(written);
        QVERIFY(book.isOpen());
        QVERIFY(book.selectSheet(0));
        // One title row and three records.
        QCOMPARE(book.rows(), 4);
        QCOMPARE(book.columns(), 7);
        QCOMPARE(book.value(0, 6).toString(), QStringLiteral("录入方式"));
        // Newest first: 00000002, 00000003, 00000001.
        QCOMPARE(book.value(1, 1).toString(), QStringLiteral("00000002"));
        // Only 开票金额 is a number cell. Codes, numbers and dates are text, which keeps the leading
        // zeros of 044031900111.
        QCOMPARE(book.type(1, 2), QStringLiteral("double"));
        QCOMPARE(book.value(1, 2).toDouble(), 100.0);
        QCOMPARE(book.type(1, 0), QStringLiteral("text"));
        QCOMPARE(book.type(1, 3), QStringLiteral("text"));
        QCOMPARE(book.value(1, 4).toString(), DayTime(0, "23:59:59"));
        QCOMPARE(book.value(1, 6).toString(), QStringLiteral("手工录入"));
        // Row 2 is 00000003, whose amount and name are empty; they become empty cells, not a zero
        // or an empty text.
        QCOMPARE(book.type(2, 2), QStringLiteral("null"));
        QCOMPARE(book.type(2, 5), QStringLiteral("null"));
        QCOMPARE(book.value(3, 2).toDouble(), 88.5);
        QCOMPARE(book.value(3, 6).toString(), QStringLiteral("扫描"));
    }

    // The .xlsx workbook offered beside the .xls one: number cells for 开票金额,
    // text for the rest, blanks for empty values, the grid's order.
    void exportsTheXlsxWorkbook()
    {
        const QString chosen = folder_->filePath(QStringLiteral("记录"));
        dialogs_->fileAnswers.enqueue(chosen);
        dialogs_->filterAnswers.enqueue(XlsxFilter);
        dialogs_->buttonAnswers.enqueue(QMessageBox::Ok);
        click("exportButton");

        QVERIFY(dialogs_->offeredFilters.contains(XlsxFilter));
        // The .xlsx type has to come directly after the .xls one in the list of filters.
        QCOMPARE(dialogs_->offeredFilters.indexOf(XlsxFilter), dialogs_->offeredFilters.indexOf(ExcelFilter) + 1);
        const QString written = chosen + QStringLiteral(".xlsx");
        QCOMPARE(dialogs_->messageTexts().last(),
            QStringLiteral("文件导出成功！\r\n\r\n") + QDir::toNativeSeparators(written));
        const XlsxFile book(written);
        QVERIFY(book.isOpen());
        QCOMPARE(book.sheetNames(), QStringList {"Sheet1"});
        // Sheets count from 1 here, while the cells are keyed by row and column from 0, with the
        // titles in row 0.
        const auto cells = book.cells(1);
        QCOMPARE(cells.value({0, 0}).value, QStringLiteral("发票代码"));
        QCOMPARE(cells.value({0, 6}).value, QStringLiteral("录入方式"));
        // Newest first: 00000002, 00000003, 00000001.
        const XlsxFile::Cell number = cells.value({1, 1});
        // Text stands in the cell itself as an inline string. The amount below has no type, which
        // in this format means a number.
        QCOMPARE(number.type, QStringLiteral("inlineStr"));
        QCOMPARE(number.value, QStringLiteral("00000002"));
        QVERIFY(cells.value({1, 2}).type.isEmpty());
        QCOMPARE(cells.value({1, 2}).value.toDouble(), 100.0);
        QCOMPARE(cells.value({1, 4}).value, DayTime(0, "23:59:59"));
        QCOMPARE(cells.value({1, 5}).value, QStringLiteral("say \"hi\""));
        QCOMPARE(cells.value({1, 6}).value, QStringLiteral("手工录入"));
        QVERIFY(!cells.value({2, 2}).hasValue);
        QVERIFY(!cells.value({2, 5}).hasValue);
        QCOMPARE(cells.value({3, 2}).value.toDouble(), 88.5);
        QCOMPARE(cells.value({3, 5}).value, QStringLiteral("张三"));
        QCOMPARE(cells.value({3, 6}).value, QStringLiteral("扫描"));
        // Rows 0 to 3 are the titles and three records, so nothing may follow in row 4.
        QVERIFY(!cells.contains({4, 0}));
    }

    // A known extension typed in the name chooses the type, whatever filter is selected.
    void typedExtensionChoosesTheType_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("written");
        // In the first three rows the extension and the filter disagree and the extension wins; in
        // the last the filter decides.
        QTest::newRow("xlsx typed, xls selected") << "记录.xlsx" << ExcelFilter << "记录.xlsx";
        QTest::newRow("txt typed, xls selected") << "记录.txt" << ExcelFilter << "记录.txt";
        QTest::newRow("xls typed, txt selected") << "记录.xls" << TextFilter << "记录.xls";
        QTest::newRow("no extension") << "记录" << TextFilter << "记录.txt";
    }
    void typedExtensionChoosesTheType()
    {
        QFETCH(QString, typed);
        QFETCH(QString, filter);
        QFETCH(QString, written);
        dialogs_->fileAnswers.enqueue(folder_->filePath(typed));
        dialogs_->filterAnswers.enqueue(filter);
        dialogs_->buttonAnswers.enqueue(QMessageBox::Ok);
        click("exportButton");
        const QString path = folder_->filePath(written);
        QCOMPARE(
            dialogs_->messageTexts().last(), QStringLiteral("文件导出成功！\r\n\r\n") + QDir::toNativeSeparators(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The content has to fit the extension, not only the name: an .xlsx file is a ZIP package
        // beginning with PK, an .xls file has a signature of its own, and the text file begins
        // with the titles.
        const QByteArray start = file.read(8);
        if (written.endsWith(u".xlsx"))
            QVERIFY(start.startsWith("PK"));
        else if (written.endsWith(u".xls"))
            QVERIFY(start.startsWith("\xD0\xCF\x11\xE0"));
        else
            QCOMPARE(textLines(path).first(), ReimbursementColumns::titles().join(u'\t'));
        // Exactly one file may exist, so neither a doubled extension such as 记录.xlsx.xls nor a
        // second file is left beside it.
        QCOMPARE(QDir(folder_->path()).entryList({QStringLiteral("记录*")}), QStringList {written});
    }

    // The save dialog opens where the last export went, and only there.
    void opensInTheLastExportsFolder()
    {
        const QString target = folder_->filePath(QStringLiteral("exports"));
        QVERIFY(QDir().mkpath(target));
        dialogs_->fileAnswers.enqueue(target + QStringLiteral("/first"));
        dialogs_->buttonAnswers.enqueue(QMessageBox::Ok);
        click("exportButton");
        QVERIFY(QFile::exists(target + QStringLiteral("/first.xls")));
        // Forgets the first export's calls, so that the next save dialog is call 0. No file answer
        // is queued, which counts as cancelling.
        dialogs_->clear();
        click("exportButton");  // cancelled
        QCOMPARE(dialogs_->calls.size(), 1);
        const QString proposed = dialogs_->calls[0].text;
        // The proposal is now a full path, with the last folder in front of a newly made name.
        QCOMPARE(QFileInfo(proposed).absolutePath(), target);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{14}_电子发票报销记录$"))
                     .match(QFileInfo(proposed).fileName())
                     .hasMatch(),
            qPrintable(proposed));
        // The folder is kept in the program's settings with the system's own separators, and the
        // cancelled dialog has not changed it.
        QCOMPARE(folder_->config().read(QStringLiteral("文件夹"), QStringLiteral("导出"), QString()),
            QDir::toNativeSeparators(target));
    }

    // A file already under the name the export writes: asked first, replaced only when agreed.
    void replacingAFile_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("replaced") << "记录.txt" << QMessageBox::Yes;
        QTest::newRow("kept") << "记录.txt" << QMessageBox::No;
        // The operator typed only 记录, and the text filter makes it 记录.txt. The question therefore
        // has to be asked about the completed name.
        QTest::newRow("the name the extension completes, kept") << "记录" << QMessageBox::No;
    }
    void replacingAFile()
    {
        QFETCH(QString, typed);
        QFETCH(QMessageBox::StandardButton, answer);
        const QString path = folder_->filePath(QStringLiteral("记录.txt"));
        {
            // The inner block closes the file, so the old content is on disk before the export
            // begins.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        dialogs_->fileAnswers.enqueue(folder_->filePath(typed));
        dialogs_->filterAnswers.enqueue(TextFilter);
        // The first answer is for the replace question, the second for the confirmation. After No,
        // the second is not used.
        dialogs_->buttonAnswers << answer << QMessageBox::Ok;
        click("exportButton");
        QVERIFY(dialogs_->calls.size() >= 2);
        // Asked directly after the save dialog and before the export is confirmed.
        QCOMPARE(dialogs_->calls[1].text, QDir::toNativeSeparators(path) + QStringLiteral(" 已存在。\n要替换它吗？"));
        QCOMPARE(dialogs_->calls[1].caption, QStringLiteral("确认替换"));
        QCOMPARE(dialogs_->calls[1].buttons, QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            QCOMPARE(textLines(path).first(), ReimbursementColumns::titles().join(u'\t'));
            return;
        }
        // No ends the export at once, without a confirmation or a result message.
        QCOMPARE(dialogs_->calls.size(), 2);
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old"));
    }

    void cancelled_data()
    {
        QTest::addColumn<bool>("chooseFile");
        QTest::addColumn<int>("dialogs");
        // In the first row the save dialog gets no file, so the queued Cancel is never asked for
        // and one call is recorded. In the second the confirmation takes it, which makes two.
        QTest::newRow("save dialog cancelled") << false << 1;
        QTest::newRow("confirmation cancelled") << true << 2;
    }
    void cancelled()
    {
        QFETCH(bool, chooseFile);
        QFETCH(int, dialogs);
        const QString chosen = folder_->filePath(QStringLiteral("out"));
        if (chooseFile)
            dialogs_->fileAnswers.enqueue(chosen);
        dialogs_->buttonAnswers.enqueue(QMessageBox::Cancel);
        click("exportButton");
        QCOMPARE(dialogs_->calls.size(), dialogs);
        QVERIFY(!QFile::exists(chosen + QStringLiteral(".xls")));
    }

    // Columns in their moved order; hidden ones left out; corrections and
    // deletions made in the grid are in the file.
    void textFollowsTheGridAsShown()
    {
        QHeaderView* header = grid()->horizontalHeader();
        // Moves 报销人 to the front and hides 报销时间; the file must have the same six columns in the
        // same order.
        header->moveSection(SearchReimburser, 0);
        header->hideSection(SearchReimbursedAt);
        // The click further down needs a cell's position, so this test shows the window and waits
        // for it.
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        // Row 2 is 00000001, the oldest. Once it is deleted, row 1 is still 00000003, whose empty
        // name is then corrected.
        grid()->setCurrentIndex(model()->index(2, 0));
        dialogs_->buttonAnswers.enqueue(QMessageBox::Ok);
        QTest::keyClick(grid(), Qt::Key_Delete, Qt::ControlModifier);
        QVERIFY(settled());
        dialogs_->inputAnswers.enqueue(QStringLiteral("李四"));
        const QRect cell = grid()->visualRect(model()->index(1, SearchReimburser));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(settled());
        // Drops the calls of the deletion and the correction, so that the record holds the export
        // alone.
        dialogs_->clear();

        const QString chosen = folder_->filePath(QStringLiteral("out"));
        dialogs_->fileAnswers.enqueue(chosen);
        dialogs_->filterAnswers.enqueue(TextFilter);
        dialogs_->buttonAnswers.enqueue(QMessageBox::Ok);
        click("exportButton");
        QCOMPARE(dialogs_->messageTexts().last(),
            QStringLiteral("文件导出成功！\r\n\r\n") + QDir::toNativeSeparators(chosen + QStringLiteral(".txt")));
        // Amounts are written with two decimals, 100 as 100.00, and an empty one leaves nothing
        // between its tabs. Quotes stay as they are in this format, and no line break follows the
        // last record.
        QCOMPARE(textLines(chosen + QStringLiteral(".txt")),
            (QStringList {"报销人\t发票代码\t发票号码\t开票金额\t开票日期\t录入方式",
                "say \"hi\"\t044031900111\t00000002\t100.00\t20190402\t手工录入",
                "李四\t044031900222\t00000003\t\t20190402\t手工录入"}));
    }

    void emptyResultGivesTheTitleRowAlone()
    {
        form_->findChild<QCheckBox*>("codeFilterCheck")->setChecked(true);
        // No invoice has this code, so the search succeeds with no rows, and the export still has
        // to write its titles.
        form_->findChild<QLineEdit*>("invoiceCodeEdit")->setText(QStringLiteral("none"));
        click("searchButton");
        QCOMPARE(model()->rowCount(), 0);
        const QString chosen = folder_->filePath(QStringLiteral("empty.csv"));
        dialogs_->fileAnswers.enqueue(chosen);
        dialogs_->filterAnswers.enqueue(QStringLiteral("文本交换文件(*.csv)"));
        dialogs_->buttonAnswers.enqueue(QMessageBox::Ok);
        click("exportButton");
        // In this format the values are quoted and separated by semicolons.
        QCOMPARE(textLines(chosen),
            QStringList {"\"发票代码\";\"发票号码\";\"开票金额\";\"开票日期\";\"报销时间\";\"报销人\";\"录入方式\""});
    }

    void unwritableFileShowsTheErrorAndNoSuccess()
    {
        // The folder in this path does not exist, so the file cannot be created although the
        // export is confirmed.
        const QString chosen = folder_->filePath(QStringLiteral("no/such/folder/out"));
        dialogs_->fileAnswers.enqueue(chosen);
        dialogs_->buttonAnswers.enqueue(QMessageBox::Ok);
        click("exportButton");
        const FakeDialogs::Call* last = dialogs_->lastMessage();
        // A file that cannot be written is reported under the program's title; a database failure
        // has the caption 出现异常 instead.
        QCOMPARE(last->caption, ApplicationTitle);
        QCOMPARE(last->icon, QMessageBox::Critical);
        QVERIFY(!last->text.isEmpty());
        for (const QString& text : dialogs_->messageTexts())
            QVERIFY(!text.startsWith(QStringLiteral("文件导出成功")));
    }

    // A page of the table that cannot be read: the grid and the export both
    // report the database's reason instead of a short result.
    void damagedDatabaseIsReportedNotShortened()
    {
        // The window is closed while the rows are added and the page is damaged. The new one then
        // meets the damage in its opening search.
        form_.reset();
        StoreManyRows(folder_->context(), manyRows(4000));
        DamageMiddleTablePage(folder_->context());
        form_ = std::make_unique<RecordsWindow>(folder_->context());
        // Asks the model for all its rows, so that reading comes to the damaged page. Not even the
        // rows read before it may stay: the count must be 0.
        QVERIFY(FetchAll(*model()));
        QVERIFY(settled());
        QCOMPARE(model()->rowCount(), 0);
        QCOMPARE(form_->findChild<QLabel*>("totalLabel")->text(), QStringLiteral("总共 0 条"));
        // Checked for null first, as the lines after it read the message.
        QVERIFY(dialogs_->lastMessage());
        QCOMPARE(dialogs_->lastMessage()->caption, QStringLiteral("出现异常"));
        QVERIFY2(dialogs_->lastMessage()->text.contains(QStringLiteral("数据库文件已损坏")),
            qPrintable(dialogs_->lastMessage()->text));

        dialogs_->clear();
        const QString chosen = folder_->filePath(QStringLiteral("damaged"));
        dialogs_->fileAnswers.enqueue(chosen);
        dialogs_->filterAnswers.enqueue(TextFilter);
        dialogs_->buttonAnswers.enqueue(QMessageBox::Ok);
        click("exportButton");
        QCOMPARE(dialogs_->lastMessage()->caption, QStringLiteral("出现异常"));
        QVERIFY(dialogs_->lastMessage()->text.contains(QStringLiteral("数据库文件已损坏")));
        for (const QString& text : dialogs_->messageTexts())
            QVERIFY(!text.startsWith(QStringLiteral("文件导出成功")));
        // The failed export must not leave a partly written file under the chosen name.
        QVERIFY(!QFile::exists(chosen + QStringLiteral(".txt")));
    }

    // A full disk: the system's reason with the file's path, and no file.
    void fullFileSystemShowsTheSystemsReason_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("text") << TextFilter << ".txt";
        QTest::newRow("workbook") << ExcelFilter << ".xls";
        QTest::newRow("xlsx workbook") << XlsxFilter << ".xlsx";
    }
    void fullFileSystemShowsTheSystemsReason()
    {
        QFETCH(QString, filter);
        QFETCH(QString, suffix);
        // Enough records to outgrow the small file system in each of the three formats. The search
        // brings them into the grid, as the window opened with only three.
        StoreManyRows(folder_->context(), manyRows(4000));
        click("searchButton");
        const QString full = folder_->filePath(QStringLiteral("full"));
        SmallFileSystem fileSystem(full, 64);
        // Mounting needs root, so an ordinary run skips this test instead of failing it.
        if (!fileSystem.mounted())
            QSKIP("no small tmpfs can be mounted here (needs root)");
        const QString chosen = full + QStringLiteral("/out");
        dialogs_->fileAnswers.enqueue(chosen);
        dialogs_->filterAnswers.enqueue(filter);
        dialogs_->buttonAnswers.enqueue(QMessageBox::Ok);
        click("exportButton");
        const FakeDialogs::Call* last = dialogs_->lastMessage();
        QCOMPARE(last->caption, ApplicationTitle);
        QVERIFY2(last->text.contains(QStringLiteral("No space left on device")), qPrintable(last->text));
        QVERIFY2(last->text.contains(QDir::toNativeSeparators(chosen + suffix)), qPrintable(last->text));
        QVERIFY(!QFile::exists(chosen + suffix));
        // The folder has to be empty altogether, so a partial file under another name counts as a
        // failure too.
        QVERIFY(QDir(full).entryList(QDir::Files).isEmpty());
    }

private:
    // Makes rows that differ in number, time and name, all of today, so that the opening search
    // finds them too. Times are 20 seconds apart: the last of 4000 is at 22:13:00. From 4320 rows
    // on they would start again at midnight.
    static QList<StoredRow> manyRows(int count)
    {
        QList<StoredRow> rows;
        for (int i = 0; i < count; ++i)
            rows.append({"044031900333", QString::number(10000000 + i), "12.50", "20190401",
                DayTime(0, QTime(0, 0).addSecs(i * 20).toString(QStringLiteral("HH:mm:ss"))),
                QStringLiteral("报销人%1").arg(i), "0"});
        return rows;
    }
    QTableView* grid() const { return form_->findChild<QTableView*>(QStringLiteral("recordsGrid")); }
    RecordsModel* model() const { return qobject_cast<RecordsModel*>(grid()->model()); }
    bool settled() const
    {
        // Keeps the event loop running so that the store's answers can arrive, and gives up after
        // 20 seconds.
        return QTest::qWaitFor([this] { return !form_->isBusy(); }, 20'000);
    }
    // Returns once the window is idle, so a test can look at the dialogs and the file straight
    // away.
    void click(const char* button)
    {
        QTest::mouseClick(form_->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        QVERIFY(settled());
    }

    // Declared in the order they are built; the window comes last and so is destroyed first.
    std::optional<ProgramFolderFixture> folder_;
    std::optional<FakeDialogs> dialogs_;
    std::unique_ptr<RecordsWindow> form_;
};

// Supplies main() for this program of its own; the .moc file is needed since the Q_OBJECT class is
// in a source file.
QTEST_MAIN(RecordsWindowExportTest)
#include "tst_records_window_export.moc"
