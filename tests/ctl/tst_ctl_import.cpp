// fphxctl import on both engines, through the staged program: an export comes
// back whole into an empty company and is refused in its own, with the desk's
// summary line and progress lines; a workbook that is refused, and a row that
// stops the import, end with exit code 1.
#include "tests/ctl/ControlCompany.h"
#include "tests/ctl/StoredRows.h"
#include "tests/support/TestFiles.h"
#include "xls/XlsWriter.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// The order of these columns is the order in which the tests list the cells of a row.
const QStringList Headings {QStringLiteral("发票代码"), QStringLiteral("发票号码"), QStringLiteral("开票金额"),
    QStringLiteral("开票日期"), QStringLiteral("报销时间"), QStringLiteral("报销人")};

// A workbook of the headings and rows of text cells.
QString writeWorkbook(const QTemporaryDir& folder, const QList<QStringList>& rows)
{
    Xls::WorkbookWriter writer;
    QList<Xls::Cell> cells;
    // The headings take row 1 of the sheet, so the first row passed in is row 2. The row numbers
    // in the expected messages count this way.
    for (const QStringList& row : QList<QStringList> {Headings} + rows) {
        cells.clear();
        for (const QString& text : row)
            cells << text;
        writer.appendRow(cells);
    }
    // The name is fixed, so a second call with the same folder replaces the first workbook;
    // readOnlyCompanyFolder relies on that.
    const QString path = folder.filePath(QStringLiteral("workbook.xls"));
    const QString failure = writer.save(path);
    // QVERIFY returns from a void function and cannot be used here, so a failed save ends the
    // whole test program.
    if (!failure.isEmpty())
        qFatal("cannot write the workbook: %s", qPrintable(failure));
    return path;
}

// Reads the company through fphxctl's own search: the CSV heading line is skipped and columns 0, 1
// and 5 are joined, giving texts such as 044001900111/00000002/李四. The order is the one search
// prints, so comparing two lists compares that too.
QStringList searchedNumbers(const ControlCompany& company)
{
    QStringList numbers;
    for (const QStringList& row : ParseCsv(company.run({"search", "--format", "csv"}).out, QStringLiteral("\n")).mid(1))
        numbers << row[0] + u'/' + row[1] + u'/' + row[5];
    return numbers;
}

// Runs fphxctl on the company as a user who cannot write its company
// folder: this user after the folder is made read-only, or, for root (who
// writes every folder), the user nobody, who then owns the rest of the
// program folder.
class ReadOnlyCompany {
public:
    // Keeps a reference, so the company must outlive this object. The access is taken away here
    // and given back by the destructor; every run in between sees a folder it cannot write.
    explicit ReadOnlyCompany(const ControlCompany& company) : company_(company)
    {
        const QString program = company.folder().path();
        const QString folder = QFileInfo(company.context().databasePath()).absolutePath();
        if (asRoot_) {
            QProcess::execute(
                QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("nobody:nogroup"), program});
            // The capital X adds the execute bit to folders, and to files that already have one,
            // so other users can enter the folders without every file becoming executable.
            QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("a+rX"), program});
        }
        // Comes last, after the owner is settled. Only the company folder itself loses its write
        // access: its files can be opened, but none can be created beside them, and SQLite needs a
        // journal there to write.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    }
    ~ReadOnlyCompany()
    {
        // An ordinary user cannot delete files from a folder without write access, so it is given
        // back before the company goes away.
        QFile::setPermissions(QFileInfo(company_.context().databasePath()).absolutePath(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (asRoot_)
            QProcess::execute(
                QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("root:root"), company_.folder().path()});
    }
    // As root the program is started through setpriv under the user nobody; otherwise the current
    // user is already held back by the folder's permissions and the plain run will do.
    ControlResult run(const QStringList& arguments) const
    {
        const QStringList command =
            QStringList {QStringLiteral("--program-folder"), company_.folder().path()} + arguments;
        if (!asRoot_)
            return RunFphxctl(command);
        QProcess process;
        // Supplementary groups are cleared as well, so that none of root's groups gives access.
        // The "--" ends setpriv's own options; what follows is the program and its arguments.
        process.start(QStringLiteral("setpriv"),
            QStringList {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                QStringLiteral("--clear-groups"), QStringLiteral("--"), ControlProgramPath()} +
                command);
        // Also false when setpriv cannot be started; the result is then -1 like that of a crash,
        // which no test takes for a refusal.
        if (!process.waitForFinished(60000))
            return {-1, {}, QStringLiteral("fphxctl did not end")};
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }

private:
    const ControlCompany& company_;
    // The effective user decides, because root passes the kernel's permission checks and would
    // write to the folder all the same.
    const bool asRoot_ = ::geteuid() == 0;
};

}  // namespace

class TestControlImport : public QObject {
    Q_OBJECT

private slots:
    void exportComesBack_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("name");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
            for (const QString& name : {QStringLiteral("r.xls"), QStringLiteral("r.xlsx")})
                QTest::addRow("%s %s", qPrintable(engine), qPrintable(name)) << engine << name;
        }
    }
    void exportComesBack()
    {
        QFETCH(QString, engine);
        QFETCH(QString, name);
        const ControlCompany source(engine);
        StoreSampleRows(source.context());
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        QCOMPARE(source.run({"export", path}).exitCode, 0);

        // A second company on the same engine, without records, so all 4 exported rows are new to
        // it.
        const ControlCompany empty(engine);
        ControlResult result = empty.run({"import", path});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QStringLiteral("导入完毕, 总共 4 条数据，成功 4 条，失败 0 条！\n"));
        // Standard error is no terminal here: plain lines, the last one for every row.
        QVERIFY2(result.err.endsWith(QStringLiteral("已处理 4/4 条\n")), qPrintable(result.err));
        QVERIFY(!result.err.contains(u'\r'));
        QCOMPARE(searchedNumbers(empty), searchedNumbers(source));

        // Back into its own company every key is already stored: all 4 rows count as failed, yet
        // the exit code is 0, since rows refused as duplicates do not stop an import.
        result = source.run({"import", path});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QStringLiteral("导入完毕, 总共 4 条数据，成功 0 条，失败 4 条！\n"));
        QCOMPARE(source.run({"count"}).out, QStringLiteral("4\n"));
    }

    void rowStopsTheImport_data() { engineRows(); }
    void rowStopsTheImport()
    {
        QFETCH(QString, engine);
        const ControlCompany company(engine);
        QTemporaryDir folder;
        // The second data row has an amount with three decimals. It is row 3 of the sheet, so the
        // first invoice is in by then and the third is never reached.
        const QString path = writeWorkbook(folder,
            {{"044001900111", "00000001", "10.00", "20260110", "2026-03-01 08:00:00", "张三"},
                {"044001900111", "00000002", "12.345", "20260110", "", "李四"},
                {"044001900111", "00000003", "10.00", "20260110", "", "王五"}});
        const ControlResult result = company.run({"import", path});
        QCOMPARE(result.exitCode, 1);
        // A stopped import prints no summary line; the count of what was done is part of the
        // message on standard error.
        QCOMPARE(result.out, QString());
        QVERIFY2(result.err.contains(QStringLiteral("导入在工作表“Sheet1”第 3 行停止：开票金额 12.345 "
                                                    "不是精确到分的金额\n此前已处理 1 条数据，其中 1 条已导入。")),
            qPrintable(result.err));
        QCOMPARE(company.run({"count"}).out, QStringLiteral("1\n"));
    }

    // The database refuses a row in the middle of a batch (on the server the
    // batch goes by COPY): the rows before it are stored with their own
    // outcomes, a key met twice counted once, and the import stops there alike.
    void databaseRefusesARowMidBatch_data() { engineRows(); }
    void databaseRefusesARowMidBatch()
    {
        QFETCH(QString, engine);
        const ControlCompany company(engine);
        QTemporaryDir folder;
        // One character more than the 50 that the store accepts for a person's name.
        const QString longName(51, u'名');
        // The long name is in the fourth data row, row 5 of the sheet. Of the three before it, the
        // third repeats the key of the first, which gives 3 processed and 2 imported. The last row
        // is valid and must still stay out.
        const QString path = writeWorkbook(folder,
            {{"044001900111", "00000001", "10.00", "20260110", "2026-03-01 08:00:00", "张三"},
                {"044001900111", "00000002", "12.00", "20260110", "", "李四"},
                {"044001900111", "00000001", "11.00", "20260110", "", "王五"},
                {"044001900111", "00000004", "10.00", "20260110", "", longName},
                {"044001900111", "00000005", "10.00", "20260110", "", "赵六"}});
        const ControlResult result = company.run({"import", path});
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.contains(QStringLiteral("导入在工作表“Sheet1”第 5 行停止：报销人“%1”超过 50 个字符\n"
                                                    "此前已处理 3 条数据，其中 2 条已导入。")
                                         .arg(longName)),
            qPrintable(result.err));
        // 00000001 still belongs to 张三: the repeated key with 王五 did not replace the row met
        // first.
        QCOMPARE(searchedNumbers(company),
            QStringList({QStringLiteral("044001900111/00000002/李四"), QStringLiteral("044001900111/00000001/张三")}));
    }

    void refusedWorkbooks_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a workbook") << QByteArray("发票代码;发票号码\r\n") << QStringLiteral("不是Excel工作簿");
        QTest::newRow("empty file") << QByteArray() << QString();
        QTest::newRow("truncated") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << QString();
    }
    void refusedWorkbooks()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const ControlCompany company(QStringLiteral("sqlite"));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("w.xls"));
        WriteTestFile(path, content);
        const ControlResult result = company.run({"import", path});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out, QString());
        // Rows without a message of their own match any text in the first half, so the second half
        // makes sure that the refusal says something at all.
        QVERIFY2(result.err.contains(message) && !result.err.trimmed().isEmpty(), qPrintable(result.err));
    }

    void workbookWithoutHeadings()
    {
        const ControlCompany company(QStringLiteral("sqlite"));
        // The workbook is read from the source tree, so FPHX_SOURCE_DIR has to be set for this
        // test.
        const QString path =
            qEnvironmentVariable("FPHX_SOURCE_DIR") + QStringLiteral("/tests/import/fixtures/five_columns.xls");
        const ControlResult result = company.run({"import", path});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, QStringLiteral("请选择有效的Excel表！\n"));
    }

    // A company folder that cannot be written: every reading command works,
    // and an import stops once, naming the folder.
    void readOnlyCompanyFolder()
    {
        const ControlCompany company(QStringLiteral("sqlite"));
        QTemporaryDir folder;
        // QTemporaryDir makes a folder that only its owner can enter; when the test runs as root,
        // the user nobody has to reach the workbook inside it.
        QFile::setPermissions(
            folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        const QString stored = writeWorkbook(folder, {{"044001900111", "00000001", "10.00", "20260110", "", "张三"}});
        // Stores one invoice while the folder can still be written, so that the reading commands
        // below have something to show.
        QCOMPARE(company.run({"import", stored}).exitCode, 0);
        // Writes to the same path, so "stored" now names a workbook with two invoices that the
        // company does not have.
        writeWorkbook(folder,
            {{"044001900111", "00000002", "10.00", "20260110", "", "李四"},
                {"044001900111", "00000003", "10.00", "20260110", "", "王五"}});
        QFile::setPermissions(stored, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);

        // Declared after the company, so it is destroyed first and the folder can be written again
        // before the company's own clean-up.
        const ReadOnlyCompany readOnly(company);
        ControlResult result = readOnly.run({"count"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QStringLiteral("1\n"));
        result = readOnly.run({"search", "--format", "csv"});
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.out.contains(QStringLiteral("00000001")), qPrintable(result.err));
        // Checking must also do without writing: a sound store passes here as it does elsewhere.
        result = readOnly.run({"check"});
        QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));

        result = readOnly.run({"import", stored});
        QVERIFY2(result.exitCode == 1, qPrintable(result.err));
        const QString companyFolder = QFileInfo(company.context().databasePath()).absolutePath();
        // Row 2 is the first data row, so the import stops before anything is stored.
        QVERIFY2(result.err.contains(
                     QStringLiteral("导入在工作表“Sheet1”第 2 行停止：文件夹“%1”不能写入").arg(companyFolder)),
            qPrintable(result.err));
        // Two rows were waiting, but the folder is at fault and not a row, so the stop is told
        // once and the second row is not tried.
        QCOMPARE(result.err.count(QStringLiteral("停止")), 1);
        QCOMPARE(readOnly.run({"count"}).out, QStringLiteral("1\n"));
    }

    void missingWorkbook()
    {
        const ControlCompany company(QStringLiteral("sqlite"));
        const ControlResult result = company.run({"import", "/nonexistent/w.xls"});
        QCOMPARE(result.exitCode, 1);
        // The whole of standard error is compared, so the missing path is named once and no
        // progress line comes before it.
        QCOMPARE(result.err, QStringLiteral("出现异常：找不到文件 /nonexistent/w.xls\n"));
    }
};

QTEST_GUILESS_MAIN(TestControlImport)
#include "tst_ctl_import.moc"
