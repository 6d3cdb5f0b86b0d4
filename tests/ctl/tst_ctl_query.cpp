// fphxctl count, search and export on both engines, through the staged
// program: the records window's filters, the output formats parsed back, the
// export files read back, and the usage errors.
#include "base/Codec.h"
#include "store/ReimbursementColumns.h"
#include "store/StoreCopy.h"
#include "tests/ctl/ControlCompany.h"
#include "tests/ctl/StoredRows.h"
#include "tests/support/BenchTable.h"
#include "xls/WorkbookReader.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <json/json.h>

#include <map>
#include <memory>

namespace {

// More rows than the server sends at once.
constexpr int ManyRows = 25000;

// The texts of the sample rows whose positions (in the search's order) are given.
QList<QStringList> samples(const QList<int>& positions)
{
    QList<QStringList> rows;
    for (int position : positions)
        rows << SampleTexts().at(position);
    return rows;
}

// Turns search's JSON into rows in the order of the column titles. Output that does not parse, or
// is no array, comes back as a single row holding the parser's message, so the failed comparison
// shows the reason.
QList<QStringList> rowsOfJson(const QString& text)
{
    const std::string json = text.toStdString();
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    Json::Value document;
    std::string error;
    if (!reader->parse(json.data(), json.data() + json.size(), &document, &error) || !document.isArray())
        return {{QStringLiteral("not a JSON array: ") + QString::fromStdString(error)}};
    QList<QStringList> rows;
    for (const Json::Value& object : document) {
        QStringList row;
        for (const QString& title : ReimbursementColumns::titles()) {
            const Json::Value& value = object[title.toStdString()];
            // Only strings are accepted. An absent title or a value written as a JSON number
            // becomes <missing>, which matches no sample text.
            row << (value.isString() ? QString::fromStdString(value.asString()) : QStringLiteral("<missing>"));
        }
        rows << row;
    }
    return rows;
}

// The rows of an exported workbook's sheets, headings checked; 开票金额 as the
// reader gives a number cell, turned back into two decimals.
QList<QStringList> rowsOfWorkbook(const QString& path)
{
    QList<QStringList> rows;
    // The rows of all sheets are joined in sheet order, so the caller need not know how the
    // records are spread over them. A sheet with other headings ends the reading, and its headings
    // are returned as the only row.
    for (const Xls::Sheet& sheet : Xls::readWorkbook(path)) {
        if (sheet.headings != ReimbursementColumns::titles())
            return {{QStringLiteral("headings: ") + sheet.headings.join(u',')}};
        for (QStringList row : sheet.rows) {
            if (!row[2].isEmpty())
                row[2] = QString::number(row[2].toDouble(), 'f', 2);
            rows << row;
        }
    }
    return rows;
}

}  // namespace

// Tests that only read share the companies in samples_; those that need an empty store, or fill
// one differently, make their own. The expected values come from SampleTexts(), whose order is the
// search's order, so most comparisons check the order of the rows as well as their content.
class TestControlQuery : public QObject {
    Q_OBJECT

    // A company of each engine holding the sample rows, for the tests that only read.
    std::map<QString, std::unique_ptr<ControlCompany>> samples_;
    // Makes the company on first use and keeps it for the later tests of this object, so a run
    // limited to sqlite rows never asks for a server here. A test that changed the stored rows
    // would break those after it.
    const ControlCompany& sampleCompany(const QString& engine)
    {
        // operator[] adds a null pointer for an engine not seen before. The reference lets the
        // code below fill that entry in place.
        std::unique_ptr<ControlCompany>& company = samples_[engine];
        if (!company) {
            company = std::make_unique<ControlCompany>(engine);
            StoreSampleRows(company->context());
        }
        return *company;
    }

private slots:
    void countsStoredRows_data() { engineRows(); }
    // Uses a company of its own because the count must first be taken from an empty store, which
    // prints 0 and is no error.
    void countsStoredRows()
    {
        QFETCH(QString, engine);
        const ControlCompany company(engine);
        ControlResult result = company.run({QStringLiteral("count")});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QStringLiteral("0\n"));
        StoreSampleRows(company.context());
        result = company.run({QStringLiteral("count")});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QStringLiteral("4\n"));
        QCOMPARE(result.err, QString());
    }

    void searchFormats_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("format");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
            for (const QString& format : {QStringLiteral("csv"), QStringLiteral("json"), QStringLiteral("table")})
                QTest::addRow("%s %s", qPrintable(engine), qPrintable(format)) << engine << format;
        }
    }
    void searchFormats()
    {
        QFETCH(QString, engine);
        QFETCH(QString, format);
        const ControlResult result =
            sampleCompany(engine).run({QStringLiteral("search"), QStringLiteral("--format"), format});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err, QString());
        if (format == QLatin1String("csv")) {
            // Standard output ends its lines with a bare line feed, while the exported CSV further
            // down is parsed with CR LF.
            QCOMPARE(ParseCsv(result.out, QStringLiteral("\n")),
                QList<QStringList> {ReimbursementColumns::titles()} + SampleTexts());
        } else if (format == QLatin1String("json")) {
            QCOMPARE(rowsOfJson(result.out), SampleTexts());
        } else {
            const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
            // Four samples give six lines: the titles, the four rows and the total. The empty text
            // after the last line end was skipped by the split.
            QCOMPARE(lines.size(), SampleTexts().size() + 2);
            // Splitting at runs of spaces removes the padding between columns. It relies on no
            // title containing a space.
            QCOMPARE(lines.first().split(u' ', Qt::SkipEmptyParts), ReimbursementColumns::titles());
            for (int i = 0; i < SampleTexts().size(); ++i)
                QVERIFY2(lines[i + 1].contains(SampleTexts()[i][1]) && lines[i + 1].contains(SampleTexts()[i][4]),
                    qPrintable(lines[i + 1]));
            QCOMPARE(lines.last(), QStringLiteral("总共 4 条"));
        }
    }

    // Positions in SampleTexts() of the rows each filter finds, in order.
    void searchFilters_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QList<int>>("found");
        // Adds one data row per engine with the same expected positions, so both engines must find
        // the same records in the same order.
        const auto add = [](const char* name, const QStringList& filters, const QList<int>& found) {
            for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgresql")})
                QTest::addRow("%s %s", qPrintable(engine), name) << engine << filters << found;
        };
        add("none", {}, {0, 1, 2, 3});
        add("code", {"--code", "044001900111"}, {1, 2});
        add("number", {"--number", "00000001"}, {2, 3});
        add("number of a 数电票", {"--number", "24332000000000000001"}, {0});
        add("reimburser containing", {"--reimburser", "张三"}, {2, 3});
        // _ and % are wildcards in SQL's LIKE but must match themselves here. Of the two rows
        // containing 张三, "三_" finds only the one that really has the underscore.
        add("reimburser with _", {"--reimburser", "三_"}, {3});
        add("reimburser with %", {"--reimburser", "王%;"}, {0});
        // Both days belong to the range.
        add("reimbursed days", {"--reimbursed", "2026-03-01", "2026-03-02"}, {1, 2});
        // One day given as both ends covers that whole day, up to its last second. A bound at the
        // day's midnight would lose this row.
        add("reimbursed last second", {"--reimbursed", "20260228", "20260228"}, {3});
        add("invoiced days", {"--invoiced", "2026-01-01", "2026-01-31"}, {1, 2});
        add("invoiced yyyyMMdd", {"--invoiced", "20251231", "20251231"}, {3});
        // A range whose first day is later than its second finds nothing, and the test still
        // expects exit code 0: it is not a usage error.
        add("reversed days", {"--reimbursed", "2026-03-02", "2026-03-01"}, {});
        // The filters narrow each other. The code alone finds rows 1 and 2, and the other
        // conditions leave row 1.
        add("all together",
            {"--code", "044001900111", "--number", "00000002", "--reimburser", "李", "--reimbursed", "2026-03-02",
                "2026-03-02", "--invoiced", "20260115", "20260115"},
            {1});
    }
    void searchFilters()
    {
        QFETCH(QString, engine);
        QFETCH(QStringList, filters);
        QFETCH(QList<int>, found);
        const ControlResult result = sampleCompany(engine).run(
            QStringList {QStringLiteral("search"), QStringLiteral("--format"), QStringLiteral("json")} + filters);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(rowsOfJson(result.out), samples(found));
    }

    // Each type chosen by the extension, read back; the server through one type.
    void exportsByExtension_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("name");
        // r.XLSX is in capitals to show that the type is chosen whatever the case of the
        // extension.
        for (const QString& name : {QStringLiteral("r.csv"), QStringLiteral("r.txt"), QStringLiteral("r.xls"),
                 QStringLiteral("r.XLSX"), QStringLiteral("r.htm"), QStringLiteral("r.rtf")})
            QTest::addRow("sqlite %s", qPrintable(name)) << QStringLiteral("sqlite") << name;
        QTest::newRow("postgresql r.xls") << QStringLiteral("postgresql") << QStringLiteral("r.xls");
        QTest::newRow("postgresql r.csv") << QStringLiteral("postgresql") << QStringLiteral("r.csv");
    }
    void exportsByExtension()
    {
        QFETCH(QString, engine);
        QFETCH(QString, name);
        const ControlCompany& company = sampleCompany(engine);
        // The folder and the exported file vanish at the end of each data row, so no run meets a
        // file left by another.
        QTemporaryDir target;
        const QString path = target.filePath(name);
        const ControlResult result = company.run({QStringLiteral("export"), path});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err, QString());
        QCOMPARE(result.out, QStringLiteral("文件导出成功！4 条记录：%1\n").arg(path));
        const QList<QStringList> expected = QList<QStringList> {ReimbursementColumns::titles()} + SampleTexts();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (suffix == QLatin1String("csv")) {
            // CSV and text files are written in GB18030 with CR LF line ends. Decoding them as
            // UTF-8 would garble the Chinese titles and names.
            QCOMPARE(ParseCsv(Codec::fromGb18030(bytes), QStringLiteral("\r\n")), expected);
        } else if (suffix == QLatin1String("txt")) {
            QList<QStringList> rows;
            // Empty parts are kept, so a line end after the last record would give one row too
            // many and fail the comparison: the text file has to end with its last value.
            for (const QString& line : Codec::fromGb18030(bytes).split(QStringLiteral("\r\n")))
                rows << line.split(u'\t');
            QCOMPARE(rows, expected);
        } else if (suffix.startsWith(QLatin1String("xls"))) {
            // The prefix covers xls and xlsx. The titles are left out of the expected rows because
            // rowsOfWorkbook() has already checked them.
            QCOMPARE(rowsOfWorkbook(path), SampleTexts());
        } else {
            // The markup formats: every row's 报销时间 and 发票号码, in the search's order.
            const QString text = suffix == QLatin1String("htm") ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
            // The position only moves forward, so a value standing before the previous one does
            // not count. 00000001 occurs in two samples and has to be found twice, each time after
            // its own 报销时间.
            qsizetype at = 0;
            for (const QStringList& row : SampleTexts()) {
                at = text.indexOf(row[1], at);
                QVERIFY2(at >= 0, qPrintable(row[1]));
                at = text.indexOf(row[4], at);
                QVERIFY2(at >= 0, qPrintable(row[4]));
            }
            // The titles are looked for in the HTML alone. The RTF bytes are read as Latin-1,
            // where the Chinese titles could not be found as such.
            if (suffix == QLatin1String("htm")) {
                for (const QString& title : ReimbursementColumns::titles())
                    QVERIFY(text.contains(title));
            }
        }
    }

    // The server streams its rows as they come: an export of more rows than
    // one read from the server gives writes the very bytes of the same rows
    // from a file.
    void serverExportOfManyRowsMatchesTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("filters");
        QTest::newRow("csv") << QStringLiteral("r.csv") << QStringList();
        QTest::newRow("txt") << QStringLiteral("r.txt") << QStringList();
        QTest::newRow("csv of a reimburser")
            << QStringLiteral("r.csv") << QStringList {QStringLiteral("--reimburser"), QStringLiteral("李")};
    }
    // Compares the file that the server's rows give with the one from SQLite, byte for byte. The
    // two companies are static because filling them is slow: the data rows share one filling and
    // only export.
    void serverExportOfManyRowsMatchesTheFile()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, filters);
        static const ControlCompany file(QStringLiteral("sqlite"));
        static const ControlCompany server(QStringLiteral("postgresql"));
        static const bool filled = [] {
            BenchTable::Fill(file.context(), ManyRows);
            // The server gets its rows from the SQLite company's own database file. Both stores
            // therefore start from the same records, and a difference in the exports comes from
            // reading or writing them.
            return RestoreStore(server.context(), file.context().databasePath(), false) > 0;
        }();
        // The check stands outside the lambda because QVERIFY leaves a function with a plain
        // return, which a lambda returning bool does not allow.
        QVERIFY(filled);
        QTemporaryDir target;
        QByteArray bytes[2];
        for (const ControlCompany* company : {&file, &server}) {
            // The comparison gives 0 for the SQLite company and 1 for the server. It serves both
            // as the prefix of the file name, 0r.csv and 1r.csv, and as the index into bytes.
            const QString path = target.filePath(QString::number(company == &server) + name);
            const ControlResult result = company->run(QStringList {QStringLiteral("export"), path} + filters);
            QCOMPARE(result.exitCode, 0);
            QFile written(path);
            QVERIFY(written.open(QIODevice::ReadOnly));
            bytes[company == &server] = written.readAll();
        }
        // Two empty or badly cut files would also be equal. More than 25000 / 5 = 5000 line ends
        // are required, and the export filtered by reimburser has to pass that mark too.
        QVERIFY(bytes[0].count("\r\n") > ManyRows / 5);
        QCOMPARE(bytes[1], bytes[0]);
    }

    // Export takes the same filters as search, here after the path. The titles stay the first row,
    // followed by just the rows found.
    void exportsWithFilters()
    {
        const ControlCompany company(QStringLiteral("sqlite"));
        StoreSampleRows(company.context());
        QTemporaryDir target;
        const QString path = target.filePath(QStringLiteral("filtered.csv"));
        const ControlResult result =
            company.run({QStringLiteral("export"), path, QStringLiteral("--code"), QStringLiteral("044001900111")});
        QCOMPARE(result.exitCode, 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(ParseCsv(Codec::fromGb18030(file.readAll()), QStringLiteral("\r\n")),
            QList<QStringList> {ReimbursementColumns::titles()} + samples({1, 2}));
    }

    // A failure while running gives exit code 1, unlike the 2 of a usage error, and the message
    // has to name the path that could not be written.
    void exportThatCannotBeWritten()
    {
        const ControlCompany company(QStringLiteral("sqlite"));
        StoreSampleRows(company.context());
        QTemporaryDir target;
        // The parent folder does not exist, so the file cannot be created there.
        const QString path = target.filePath(QStringLiteral("missing folder/r.csv"));
        const ControlResult result = company.run({QStringLiteral("export"), path});
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(
            result.err.startsWith(QStringLiteral("出现异常：")) && result.err.contains(path), qPrintable(result.err));
        QCOMPARE(result.out, QString());
        // The listing must be empty: export neither creates the missing folder nor leaves a
        // partial file beside it.
        QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no command") << QStringList();
        QTest::newRow("unknown command") << QStringList {"frobnicate"};
        QTest::newRow("unknown option") << QStringList {"count", "--all"};
        QTest::newRow("extra argument") << QStringList {"count", "extra"};
        QTest::newRow("unknown format") << QStringList {"search", "--format", "xml"};
        // The form is right but February has no 30th, so the check has to go beyond the pattern of
        // digits.
        QTest::newRow("no such day") << QStringList {"search", "--reimbursed", "2026-02-30", "2026-03-01"};
        QTest::newRow("a day in another form") << QStringList {"search", "--invoiced", "2026/01/01", "2026-01-02"};
        QTest::newRow("one day of two") << QStringList {"search", "--reimbursed", "2026-01-01"};
        // An empty value is refused. Taking it as no filter would silently list all the records.
        QTest::newRow("empty code") << QStringList {"search", "--code", ""};
        QTest::newRow("export without a file") << QStringList {"export"};
        QTest::newRow("export to an unknown type") << QStringList {"export", "records.doc"};
        // The file name is good and only the days are wrong. usageErrors() uses this row to show
        // that no file is written before the filters have been checked.
        QTest::newRow("export with a bad day") << QStringList {"export", "r.csv", "--invoiced", "x", "y"};
        QTest::newRow("import without a file") << QStringList {"import"};
        QTest::newRow("missing program folder") << QStringList {"--program-folder", "/nonexistent/fphx", "count"};
    }
    // Whatever the mistake, the exit code is 2, the explanation goes to standard error, and
    // standard output stays empty so that a pipe receives nothing that looks like a result.
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        const ControlCompany company(QStringLiteral("sqlite"));
        const QString workingFolder = QDir::currentPath();
        const ControlResult result = company.run(arguments);
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.out, QString());
        QVERIFY(!result.err.isEmpty());
        // r.csv is a relative name, so an export started too early would leave it in the working
        // folder. A file of that name already lying there would fail this check as well.
        QVERIFY(!QFileInfo::exists(workingFolder + QStringLiteral("/r.csv")));
    }

    // A word that is no command is named, with or without options around it.
    void unknownCommandIsNamed_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("alone") << QStringList {"frobnicate"};
        // The dot is the value of --program-folder and must not be taken for the command. The word
        // to name is frobnicate, not the x after it.
        QTest::newRow("after the program folder") << QStringList {"--program-folder", ".", "frobnicate", "x"};
        // The unknown word is reported rather than the option, which only means something to a
        // real command.
        QTest::newRow("a command's option after it") << QStringList {"frobnicate", "--format", "csv"};
    }
    // Runs the program without a company, since the word has to be rejected before a store is
    // needed. The whole message is compared, so a second complaint about the other arguments would
    // fail the test.
    void unknownCommandIsNamed()
    {
        QFETCH(QStringList, arguments);
        const ControlResult result = RunFphxctl(arguments);
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.err, QStringLiteral("未知的命令：frobnicate（fphxctl --help 列出所有命令）\n"));
    }

    // Every command the program lists answers --help.
    void helpOfEveryCommand()
    {
        const ControlResult overview = RunFphxctl({QStringLiteral("--help")});
        QCOMPARE(overview.exitCode, 0);
        // Keeps what follows the heading. If the heading is missing the text is empty, and so is
        // the list of names.
        const QString commands = overview.out.section(QStringLiteral("Subcommands:"), 1);
        QStringList names;
        // The first word of each line is taken as a command. A description wrapped onto a second
        // line would be mistaken for one, and its --help would then fail.
        for (const QString& line : commands.split(u'\n', Qt::SkipEmptyParts))
            names << line.trimmed().section(u' ', 0, 0);
        // These names must be among those found. Otherwise an empty list would let the loop below
        // pass without running a single command.
        for (const char* expected : {"count", "search", "export", "import", "check"})
            QVERIFY2(names.contains(expected), qPrintable(names.join(u',')));
        for (const QString& name : std::as_const(names)) {
            const ControlResult help = RunFphxctl({name, QStringLiteral("--help")});
            QCOMPARE(help.exitCode, 0);
            // The usage line has to carry the command's own name, which the general help text
            // would not.
            QVERIFY2(help.out.contains(QStringLiteral("Usage: fphxctl ") + name), qPrintable(help.out));
        }
    }
};

QTEST_GUILESS_MAIN(TestControlQuery)
#include "tst_ctl_query.moc"
