// The export writers: every format written and read back.
#include "base/Codec.h"
#include "records/ExportFormat.h"
#include "records/ExportWriter.h"
#include "records/RecordsError.h"
#include "records/ImportTemplate.h"
#include "store/ReimbursementColumns.h"
#include "store/ReimbursementSearch.h"
#include "tests/records/XlsLayout.h"
#include "tests/xls/FreeXlReader.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Exercises the export writers by writing small tables into a temporary folder and checking what
// lands on disk. Each writer pulls its rows from a callback, which rowsOf() builds from a fixed
// list; the shared titles and rows mix text, amounts, empty cells and characters that need
// escaping. Text and CSV are compared byte for byte, HTML and RTF are taken apart with regular
// expressions, and workbooks are read back through a separate reader and a layout parser. The
// remaining tests cover failure to open, replacing a file, file names and the dialog's filter
// string.
Q_DECLARE_METATYPE(ExportType)

namespace {

// Four columns, matched by the four cells in each entry of Rows. The rtfCells() helper looks for
// the first title to find where the table starts, so changing that title means changing the helper
// too.
const QStringList Titles{"发票代码", "发票号码", "开票金额", "报销人"};
// std::monostate stands for an empty cell, once in the middle of a row and once at its end, where
// a missing separator would be easiest to overlook. The second row's name carries quotes, a
// semicolon, angle brackets and an ampersand, which the CSV and HTML writers have to treat
// specially.
const QList<QList<ExportCell>> Rows{
    {QString("044031900111"), QString("00000001"), 88.5, QString("张三")},
    {QString("044031900111"), QString("00000002"), std::monostate{}, QString("say \"hi\"; <b>&")},
    {QString("044031900222"), QString("00000003"), 100.0, std::monostate{}},
};

// Turns a list into the pull-style source the writers expect: each call fills the row and returns
// true, and once the list is used up it returns false. The list is captured by copy, so a
// temporary such as Rows.mid(0, rows) may be passed.
ExportRowSource rowsOf(const QList<QList<ExportCell>>& rows)
{
    // The position sits behind a shared pointer because the lambda is not mutable, and so that
    // copies of the source continue from one common position. A source is therefore good for one
    // pass; a second export needs a new rowsOf().
    auto at = std::make_shared<qsizetype>(0);
    return [rows, at](QList<ExportCell>& row) {
        if (*at >= rows.size())
            return false;
        row = rows.at((*at)++);
        return true;
    };
}

// A file that cannot be opened reads as empty bytes, the same as an empty file, so callers compare
// with non-empty content or check for emptiness themselves.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text an RTF file shows: \uN? escapes decoded, control words dropped, cells
// ending in "|", rows in "\n".
QString rtfCells(const QByteArray& rtf)
{
    QString text;
    const QString source = QString::fromLatin1(rtf);
    static const QRegularExpression token(QStringLiteral(R"(\\u(-?\d+)\?|(\\cell)\b|(\\row)\b|\\[a-z]+-?\d* ?|\\([\\{}])|[{}\r\n]|([^\\{}\r\n]+))"));
    for (const QRegularExpressionMatch& m : token.globalMatch(source)) {
        if (!m.captured(1).isEmpty())
            text += QChar(char16_t(m.captured(1).toInt()));
        else if (!m.captured(2).isEmpty())
            text += u'|';
        else if (!m.captured(3).isEmpty())
            text += u'\n';
        else if (!m.captured(4).isEmpty())
            text += m.captured(4);
        else if (!m.captured(5).isEmpty())
            text += m.captured(5);
    }
    // The font table's name is not part of the table.
    return text.mid(text.indexOf(QStringLiteral("发票代码")));
}

}  // namespace

class RecordsExportTest : public QObject {
    Q_OBJECT
private slots:
    void text_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QByteArray>("expected");
        const QString titles = QStringLiteral("发票代码\t发票号码\t开票金额\t报销人");
        // The amount 88.5 is expected with two decimals. The second row's empty amount leaves two
        // tabs in a row, and the third row's empty name leaves a tab at the very end of the file.
        QTest::newRow("rows: tab-separated, CR LF between rows, none after the last")
            << int(Rows.size())
            << Codec::toGb18030(titles + QStringLiteral("\r\n044031900111\t00000001\t88.50\t张三"
                                                        "\r\n044031900111\t00000002\t\tsay \"hi\"; <b>&"
                                                        "\r\n044031900222\t00000003\t100.00\t"));
        QTest::newRow("empty result: the title row alone") << 0 << Codec::toGb18030(titles);
    }
    void text()
    {
        QFETCH(int, rows);
        QFETCH(QByteArray, expected);
        const QString path = dir_.filePath(QStringLiteral("a.txt"));
        // Both data rows write to the same a.txt, so the title-only case also runs over the longer
        // file left by the first one. Comparing whole files pins down the encoding, the line ends
        // and the absence of a final line break.
        QVERIFY_THROWS_NO_EXCEPTION(WriteTextExport(path, Titles, rowsOf(Rows.mid(0, rows))));
        QCOMPARE(readAll(path), expected);
    }

    void csv_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QByteArray>("expected");
        const QString titles = QStringLiteral("\"发票代码\";\"发票号码\";\"开票金额\";\"报销人\"");
        // Cells are separated by semicolons, and an empty cell is still written as a pair of
        // quotes. The name say "hi" becomes "say ""hi""", while its semicolon needs nothing more
        // than the surrounding quotes.
        QTest::newRow("every cell quoted, a quote inside doubled")
            << int(Rows.size())
            << Codec::toGb18030(titles + QStringLiteral("\r\n\"044031900111\";\"00000001\";\"88.50\";\"张三\""
                                                        "\r\n\"044031900111\";\"00000002\";\"\";\"say \"\"hi\"\"; <b>&\""
                                                        "\r\n\"044031900222\";\"00000003\";\"100.00\";\"\""));
        QTest::newRow("empty result: the title row alone") << 0 << Codec::toGb18030(titles);
    }
    void csv()
    {
        QFETCH(int, rows);
        QFETCH(QByteArray, expected);
        const QString path = dir_.filePath(QStringLiteral("a.csv"));
        QVERIFY_THROWS_NO_EXCEPTION(WriteCsvExport(path, Titles, rowsOf(Rows.mid(0, rows))));
        QCOMPARE(readAll(path), expected);
    }

    void html()
    {
        const QString path = dir_.filePath(QStringLiteral("a.htm"));
        QVERIFY_THROWS_NO_EXCEPTION(WriteHtmlExport(path, Titles, rowsOf(Rows)));
        const QString page = QString::fromUtf8(readAll(path));
        QVERIFY(page.contains(QStringLiteral("charset=\"utf-8\"")));
        // The dot does not match a line break here, so a table row is found only if it stands on
        // one line with a plain <tr>. Cells may carry attributes and may be th or td, which lets
        // one pattern read titles and data alike.
        static const QRegularExpression rowPattern(QStringLiteral("<tr>(.*?)</tr>"));
        static const QRegularExpression cellPattern(QStringLiteral("<t[hd][^>]*>(.*?)</t[hd]>"));
        QList<QStringList> table;
        for (const auto& row : rowPattern.globalMatch(page)) {
            QStringList cells;
            for (const auto& cell : cellPattern.globalMatch(row.captured(1)))
                cells << cell.captured(1);
            table << cells;
        }
        // One title row and three data rows. QCOMPARE leaves the function on a mismatch, so the
        // indexing below is not reached with a shorter table.
        QCOMPARE(table.size(), 4);
        QCOMPARE(table[0], Titles);
        QCOMPARE(table[1], (QStringList{"044031900111", "00000001", "88.50", "张三"}));
        // The captured text is the raw markup with its entities undecoded, so this compares the
        // escaping itself; the empty amount has to remain as an empty cell.
        QCOMPARE(table[2], (QStringList{"044031900111", "00000002", "", "say &quot;hi&quot;; &lt;b&gt;&amp;"}));
        QCOMPARE(table[3], (QStringList{"044031900222", "00000003", "100.00", ""}));
    }

    void rtf()
    {
        const QString path = dir_.filePath(QStringLiteral("a.rtf"));
        QVERIFY_THROWS_NO_EXCEPTION(WriteRtfExport(path, Titles, rowsOf(Rows)));
        const QByteArray bytes = readAll(path);
        QVERIFY(bytes.startsWith("{\\rtf1"));
        QVERIFY(bytes.trimmed().endsWith('}'));
        // Rows holds no braces of its own, so the counts compare the opening and closing marks of
        // RTF groups.
        QCOMPARE(bytes.count('{'), bytes.count('}'));
        QCOMPARE(rtfCells(bytes),
                 QStringLiteral("发票代码|发票号码|开票金额|报销人|\n"
                                "044031900111|00000001|88.50|张三|\n"
                                "044031900111|00000002||say \"hi\"; <b>&|\n"
                                "044031900222|00000003|100.00||\n"));
    }

    void rtfEscapesBracesAndBackslashes()
    {
        const QString path = dir_.filePath(QStringLiteral("b.rtf"));
        // A title alone is enough to show the escaping: a{b}\c must appear as a\{b\}\\c, since a
        // bare brace would open or close a group and a bare backslash would start a control word.
        QVERIFY_THROWS_NO_EXCEPTION(WriteRtfExport(path, {QStringLiteral("a{b}\\c")}, rowsOf({})));
        QVERIFY(readAll(path).contains("a\\{b\\}\\\\c"));
    }

    void xls()
    {
        const QString path = dir_.filePath(QStringLiteral("a.xls"));
        QVERIFY_THROWS_NO_EXCEPTION(WriteXlsExport(path, Titles, rowsOf(Rows)));
        FreeXlReader book(path);
        QVERIFY(book.isOpen());
        QCOMPARE(book.sheetCount(), 1);
        QVERIFY(book.selectSheet(0));
        QCOMPARE(book.rows(), 4);
        QCOMPARE(book.columns(), 4);
        for (int column = 0; column < Titles.size(); ++column) {
            QCOMPARE(book.type(0, column), QStringLiteral("text"));
            QCOMPARE(book.value(0, column).toString(), Titles[column]);
        }
        // An invoice code must come back as text; as a number, 044031900111 would lose its leading
        // zero.
        QCOMPARE(book.type(1, 0), QStringLiteral("text"));
        QCOMPARE(book.value(1, 0).toString(), QStringLiteral("044031900111"));
        QCOMPARE(book.type(1, 2), QStringLiteral("double"));
        QCOMPARE(book.value(1, 2).toDouble(), 88.5);
        QCOMPARE(book.value(1, 3).toString(), QStringLiteral("张三"));
        // An empty amount has to be a null cell, neither an empty string nor zero.
        QCOMPARE(book.type(2, 2), QStringLiteral("null"));
        QCOMPARE(book.value(2, 3).toString(), QStringLiteral("say \"hi\"; <b>&"));
        // A whole amount may be read back as either numeric type, so the type is checked loosely
        // and the value exactly.
        QVERIFY(book.type(3, 2) == QStringLiteral("double") || book.type(3, 2) == QStringLiteral("int"));
        QCOMPARE(book.value(3, 2).toDouble(), 100.0);
        QCOMPARE(book.type(3, 3), QStringLiteral("null"));
    }

    // Keys as text keep every digit (a 数电票's 20 and a leading zero); each
    // column is wide enough and formatted for what it holds.
    void xlsKeepsEveryDigitAndFormatsColumns()
    {
        const QString path = dir_.filePath(QStringLiteral("keys.xls"));
        const QStringList titles = ReimbursementColumns::titles();
        // The 20-digit number fits neither a double's precision nor a 64-bit integer, so it
        // survives only as text. The large amount has 14 significant digits, which a double can
        // still hold. Between them the rows contain an empty string and two empty cells, whose
        // formats are checked below as well.
        const QList<QList<ExportCell>> rows{{QString(), QString("24442000000012345678"), 99999999.99,
                                            QString("20230215"), QString("2023-02-15 10:20:30"), QString("张三"),
                                            QString("扫描")},
                                           {QString("044031900111"), QString("00000001"), 123456789012.34,
                                            std::monostate{}, QString("2023-02-16 08:00:00"), std::monostate{},
                                            QString("手工录入")}};
        QVERIFY_THROWS_NO_EXCEPTION(WriteXlsExport(path, titles, rowsOf(rows)));
        FreeXlReader book(path);
        QVERIFY(book.selectSheet(0));
        QCOMPARE(book.type(1, 1), QStringLiteral("text"));
        QCOMPARE(book.value(1, 1).toString(), QStringLiteral("24442000000012345678"));
        QCOMPARE(book.value(2, 0).toString(), QStringLiteral("044031900111"));
        QCOMPARE(book.value(2, 2).toDouble(), 123456789012.34);

        const XlsLayout layout(path);
        const int least[] = {12, 20, 16, 8, 19, 8, 8};  // characters of the longest value
        for (int column = 0; column < titles.size(); ++column) {
            // The amount is the one numeric column and gets two decimals; the others are formatted
            // as text.
            const int format = column == SearchAmount ? TwoDecimalsFormat : TextFormat;
            // Asking for the column first makes a missing layout entry fail under that column's
            // title instead of as a width mismatch.
            QVERIFY2(layout.columns.contains(column), qPrintable(titles[column]));
            QVERIFY2(layout.columns[column].first >= least[column], qPrintable(titles[column]));
            QCOMPARE(layout.columns[column].second, format);
            // Starts at 1 to skip the title row. The format is expected on the empty cells of row
            // 2 too, not just on those holding a value.
            for (int row = 1; row <= 2; ++row)
                QCOMPARE(layout.cells.value({row, column}), format);
        }
    }

    // What is typed into the template's key and date columns stays text.
    void templateFormatsKeysAndDatesAsText()
    {
        const QString path = dir_.filePath(QStringLiteral("模板.xls"));
        QVERIFY_THROWS_NO_EXCEPTION(WriteImportTemplate(path));
        FreeXlReader book(path);
        QVERIFY(book.selectSheet(0));
        // The template consists of the title row, so the formats checked below belong to the
        // columns, ready for cells that are still to be filled in.
        QCOMPARE(book.rows(), 1);
        const XlsLayout layout(path);
        for (int column : {SearchInvoiceCode, SearchInvoiceNumber, SearchInvoiceDate}) {
            QCOMPARE(book.value(0, column).toString(), ReimbursementColumns::titles()[column]);
            QCOMPARE(layout.columns.value(column).second, TextFormat);
        }
        // Wide enough for a 20-digit invoice number.
        QVERIFY(layout.columns.value(SearchInvoiceNumber).first >= 20);
    }

    void xlsIntegerCells()
    {
        const QString path = dir_.filePath(QStringLiteral("i.xls"));
        // A qint64 cell has to stay an integer in the workbook, unlike the double amounts in
        // xls().
        QVERIFY_THROWS_NO_EXCEPTION(WriteXlsExport(path, {QStringLiteral("报销方式")}, rowsOf({{qint64(2)}})));
        FreeXlReader book(path);
        QVERIFY(book.selectSheet(0));
        QCOMPARE(book.type(1, 0), QStringLiteral("int"));
        QCOMPARE(book.value(1, 0).toLongLong(), 2);
    }

    void xlsEmptyResultHoldsTheTitleRow()
    {
        const QString path = dir_.filePath(QStringLiteral("e.xls"));
        QVERIFY_THROWS_NO_EXCEPTION(WriteXlsExport(path, Titles, rowsOf({})));
        FreeXlReader book(path);
        QVERIFY(book.selectSheet(0));
        QCOMPARE(book.rows(), 1);
        QCOMPARE(book.value(0, 3).toString(), Titles[3]);
    }

    // A sheet holds 65,536 rows: the rest continues on further sheets, each
    // headed by the titles again, and no row is lost.
    void xlsLongExportContinuesOnFurtherSheets()
    {
        // The title takes one of the 65,536 rows, leaving 65,535 for data. Two full sheets and
        // three more rows make 131,073, so the third sheet has four rows including its title.
        const int rows = 65535 + 65535 + 3;
        int produced = 0;
        // Rows are generated on demand instead of being held in a list. Each one carries its own
        // sequence number from 1 up, so a row lost or repeated at a sheet boundary shifts the
        // values that follow.
        const ExportRowSource source = [&produced](QList<ExportCell>& row) {
            if (produced == rows)
                return false;
            row = {qint64(++produced)};
            return true;
        };
        const QString path = dir_.filePath(QStringLiteral("long.xls"));
        QVERIFY_THROWS_NO_EXCEPTION(WriteXlsExport(path, {QStringLiteral("n")}, source));
        FreeXlReader book(path);
        QVERIFY(book.isOpen());
        QCOMPARE(book.sheetCount(), 3);
        const int expectedRows[] = {65536, 65536, 4};
        // The value expected in the first data row of the current sheet: 1, then 65536, then
        // 131071. Subtracting one from the sheet's row count leaves out the repeated title.
        qint64 next = 1;
        for (int sheet = 0; sheet < 3; ++sheet) {
            QVERIFY(book.selectSheet(sheet));
            QCOMPARE(book.rows(), expectedRows[sheet]);
            QCOMPARE(book.value(0, 0).toString(), QStringLiteral("n"));
            QCOMPARE(book.value(1, 0).toLongLong(), next);
            next += book.rows() - 1;
            QCOMPARE(book.value(book.rows() - 1, 0).toLongLong(), next - 1);
        }
        QCOMPARE(next - 1, rows);
    }

    void unwritableFileGivesTheErrorAndLeavesNothing_data()
    {
        QTest::addColumn<ExportType>("type");
        // Takes the formats from ExportFormats(), so a format added there is covered by this test
        // and by existingFileIsReplaced() without a change here. The ExportType column depends on
        // the metatype declaration at the top.
        for (const ExportFormat& format : ExportFormats())
            QTest::newRow(qPrintable(format.extension)) << format.type;
    }
    void unwritableFileGivesTheErrorAndLeavesNothing()
    {
        QFETCH(ExportType, type);
        // The folder missing/folder is not created, so opening the file has to fail for each
        // format.
        const QString path = dir_.filePath(QStringLiteral("missing/folder/out.") + ExportFormatOf(type).extension);
        QString error;
        // If nothing is thrown, error stays empty and the check after the block fails. An
        // exception of another type is not caught here and fails the test as well.
        try {
            WriteExportFile(type, path, Titles, rowsOf(Rows));
        } catch (const ExportError& failure) {
            error = failure.message();
        }
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(path));
    }

    void existingFileIsReplaced_data() { unwritableFileGivesTheErrorAndLeavesNothing_data(); }
    void existingFileIsReplaced()
    {
        QFETCH(ExportType, type);
        const QString path = dir_.filePath(QStringLiteral("again.") + ExportFormatOf(type).extension);
        QVERIFY_THROWS_NO_EXCEPTION(WriteExportFile(type, path, Titles, rowsOf(Rows)));
        const QByteArray first = readAll(path);
        // The second export has the titles but no rows, so its content must differ from the first.
        // Since readAll() gives empty bytes for an unreadable file, emptiness is ruled out before
        // the comparison.
        QVERIFY_THROWS_NO_EXCEPTION(WriteExportFile(type, path, Titles, rowsOf({})));
        const QByteArray second = readAll(path);
        QVERIFY(!second.isEmpty());
        QVERIFY(second != first);
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<ExportType>("type");
        QTest::addColumn<QString>("written");
        QTest::newRow("proposed name, workbook") << "20190409012040_电子发票报销记录" << ExportType::Excel
                                                  << "20190409012040_电子发票报销记录.xls";
        QTest::newRow("extension already there") << "abc.xls" << ExportType::Excel << "abc.xls";
        QTest::newRow("extension in capitals") << "abc.XLS" << ExportType::Excel << "abc.XLS";
        // An extension counts only if it belongs to the chosen type, whatever its case; otherwise
        // the type's own is appended and the typed name is kept whole.
        QTest::newRow("the type decides, not the name") << "abc.xls" << ExportType::Text << "abc.xls.txt";
        QTest::newRow("csv") << "a" << ExportType::Csv << "a.csv";
        QTest::newRow("htm") << "a" << ExportType::Html << "a.htm";
        QTest::newRow("rtf") << "a.rtf" << ExportType::Rtf << "a.rtf";
    }
    void fileNames()
    {
        QFETCH(QString, chosen);
        QFETCH(ExportType, type);
        QFETCH(QString, written);
        QCOMPARE(ExportFileName(chosen, type), written);
    }

    void proposedName()
    {
        QCOMPARE(ExportProposedName(QDateTime(QDate(2019, 4, 9), QTime(1, 20, 40))),
                 QStringLiteral("20190409012040_电子发票报销记录"));
        // A second time with single-digit minutes and seconds: 23:05:09 must give 230509,
        // zero-padded and on the 24-hour clock.
        QCOMPARE(ExportProposedName(QDateTime(QDate(2019, 12, 31), QTime(23, 5, 9))),
                 QStringLiteral("20191231230509_电子发票报销记录"));
    }

    void dialogFilterInIndexOrder()
    {
        QCOMPARE(ExportDialogFilter(), QStringLiteral("文本文件(*.txt);;文本交换文件(*.csv);;htm文件(*.htm);;"
                                                      "副文本文件(*.rtf);;Excel工作簿(*.xls)"));
        QCOMPARE(ExportTypeOfFilter(QStringLiteral("文本文件(*.txt)")), ExportType::Text);
        QCOMPARE(ExportTypeOfFilter(QStringLiteral("Excel工作簿(*.xls)")), ExportType::Excel);
        // A filter text that matches no format yields no type, so callers have to handle an empty
        // result.
        QVERIFY(!ExportTypeOfFilter(QStringLiteral("x")));
    }

private:
    // One folder serves all the tests and is deleted with the test object. File names are
    // therefore kept distinct between test methods, except where overwriting is intended.
    QTemporaryDir dir_;
};

QTEST_MAIN(RecordsExportTest)
#include "tst_records_export.moc"
