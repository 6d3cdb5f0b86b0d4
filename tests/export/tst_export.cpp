// The export writers: every format written and read back.
#include "base/Codec.h"
#include "export/ExportError.h"
#include "export/ExportFormat.h"
#include "export/ExportWriter.h"
#include "import/ImportTemplate.h"
#include "store/ReimbursementColumns.h"
#include "store/ReimbursementSearch.h"
#include "store/StoreError.h"
#include "tests/export/XlsLayout.h"
#include "tests/export/XlsxFile.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/xls/FreeXlReader.h"
#include "xls/WorkbookReader.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <cstdio>

// Lets an ExportType be stored in a QVariant, which the test data columns of that type need.
Q_DECLARE_METATYPE(ExportType)

namespace {

// Rows of one integer cell each, 1 to count.
ExportRowSource numberedRows(int count)
{
    // The counter lives inside the lambda, so a source can be run through once, and a copy made
    // midway would count on separately. A count of 0 ends it on the first call, with the row left
    // as it was.
    return [count, produced = 0](QList<ExportCell>& row) mutable {
        if (produced == count)
            return false;
        row = {qint64(++produced)};
        return true;
    };
}

// A 数电票 without a code, a key with leading zeros, large amounts and empty values.
QList<QList<ExportCell>> keyRows()
{
    // Seven cells a row, in the order of ReimbursementColumns::titles(). The 20-digit number is
    // longer than a double can hold exactly, so it survives only as text. Between them the two
    // rows leave the code, the date and the name empty once each.
    return {{QString(), QString("24442000000012345678"), 99999999.99, QString("20230215"),
                QString("2023-02-15 10:20:30"), QString("张三"), QString("扫描")},
        {QString("044031900111"), QString("00000001"), 123456789012.34, std::monostate {},
            QString("2023-02-16 08:00:00"), std::monostate {}, QString("手工录入")}};
}

const QStringList Titles {"发票代码", "发票号码", "开票金额", "报销人"};
// The rows bring together what the formats treat differently: leading zeros, an amount with one
// decimal, a whole amount, empty cells, and a text with quotes, a semicolon, angle brackets and an
// ampersand. The last cell of the last row is empty, which shows whether its separator is still
// written.
const QList<QList<ExportCell>> Rows {
    {QString("044031900111"), QString("00000001"), 88.5, QString("张三")},
    {QString("044031900111"), QString("00000002"), std::monostate {}, QString("say \"hi\"; <b>&")},
    {QString("044031900222"), QString("00000003"), 100.0, std::monostate {}},
};

ExportRowSource rowsOf(const QList<QList<ExportCell>>& rows)
{
    // The position is shared, so a copy of the source goes on where the other stopped. The rows
    // are held by value, which lets callers pass a temporary list.
    auto at = std::make_shared<qsizetype>(0);
    return [rows, at](QList<ExportCell>& row) {
        if (*at >= rows.size())
            return false;
        row = rows.at((*at)++);
        return true;
    };
}

QByteArray readAll(const QString& path)
{
    // A file that cannot be opened reads as empty, so a test for which empty would also pass has
    // to check for that itself.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text an RTF file shows: \uN? escapes decoded, control words dropped, cells
// ending in "|", rows in "\n".
QString rtfCells(const QByteArray& rtf)
{
    QString text;
    const QString source = QString::fromLatin1(rtf);
    // The alternatives are tried from left to right, so the character escape and the words for
    // cell and row ends stand before the general control word, which is dropped. The word boundary
    // keeps \cellx, which sets a cell's edge, from counting as the end of a cell. Bare braces and
    // line breaks match without a capture and so vanish, while escaped braces and backslashes are
    // kept as text.
    static const QRegularExpression token(
        QStringLiteral(R"(\\u(-?\d+)\?|(\\cell)\b|(\\row)\b|\\[a-z]+-?\d* ?|\\([\\{}])|[{}\r\n]|([^\\{}\r\n]+))"));
    for (const QRegularExpressionMatch& m : token.globalMatch(source)) {
        // RTF writes code units above 32767 as negative numbers, and the cast brings them back:
        // -27036 becomes 65536 - 27036 = 38500.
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

// An .xlsx cell as "text:…", "number:…" or "blank" (no cell, or one without a value).
QString describe(const QHash<QPair<int, int>, XlsxFile::Cell>& cells, int row, int column)
{
    // A cell that is there only for its style counts as blank, just like a missing one.
    const auto found = cells.constFind({row, column});
    if (found == cells.cend() || !found->hasValue)
        return QStringLiteral("blank");
    // Inline and shared strings look the same to the tests, so they do not depend on which of the
    // two the writer uses.
    if (found->type == u"inlineStr" || found->type == u"s" || found->type == u"str")
        return QStringLiteral("text:") + found->value;
    if (found->type.isEmpty() || found->type == u"n")
        return QStringLiteral("number:") + found->value;
    return found->type + u':' + found->value;
}

QStringList describeRow(const QHash<QPair<int, int>, XlsxFile::Cell>& cells, int row, int columns)
{
    // The caller sets the number of columns, so missing cells show up as "blank" instead of
    // shortening the list, and asking for one column too many shows that nothing was written
    // there.
    QStringList described;
    for (int column = 0; column < columns; ++column)
        described << describe(cells, row, column);
    return described;
}

// Gives `count` rows of the row number and a name.
ExportRowSource countingRows(int count)
{
    // Shared for the same reason as the position in rowsOf. The names repeat every 100 rows: row
    // 100 ends in 0 and row 101 in 1.
    auto given = std::make_shared<int>(0);
    return [count, given](QList<ExportCell>& row) {
        if (*given == count)
            return false;
        ++*given;
        row = {qint64(*given), QStringLiteral("报销人%1").arg(*given % 100)};
        return true;
    };
}

}  // namespace

// Each test that writes a file into the common folder uses a name of its own there, so the tests
// do not read each other's output and can run alone or in any order.
class RecordsExportTest : public QObject {
    Q_OBJECT
private slots:
    void text_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QByteArray>("expected");
        const QString titles = QStringLiteral("发票代码\t发票号码\t开票金额\t报销人");
        // 88.5 is written as 88.50, and an empty cell leaves nothing between its separators: the
        // second row has two tabs in a row, the last one ends in a tab.
        QTest::newRow("rows: tab-separated, CR LF between rows, none after the last")
            << int(Rows.size())
            << Codec::toGb18030(titles +
                   QStringLiteral("\r\n044031900111\t00000001\t88.50\t张三"
                                  "\r\n044031900111\t00000002\t\tsay \"hi\"; <b>&"
                                  "\r\n044031900222\t00000003\t100.00\t"));
        QTest::newRow("empty result: the title row alone") << 0 << Codec::toGb18030(titles);
    }
    void text()
    {
        QFETCH(int, rows);
        QFETCH(QByteArray, expected);
        const QString path = dir_.filePath(QStringLiteral("a.txt"));
        // With 0 rows, mid gives an empty list and the source ends at once, leaving only the
        // titles.
        QVERIFY_THROWS_NO_EXCEPTION(WriteTextExport(path, Titles, rowsOf(Rows.mid(0, rows))));
        // Whole files are compared as bytes, so the encoding and a line break too many at the end
        // would show as well.
        QCOMPARE(readAll(path), expected);
    }

    // A tab, CR or LF inside a value would open a cell or a row of its own.
    void textEscapesCellBreaks_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "张三"
                               << "张三";
        QTest::newRow("tab") << "张\t三"
                             << "张\\t三";
        QTest::newRow("line feed") << "张\n三"
                                   << "张\\n三";
        QTest::newRow("CR LF") << "张\r\n三"
                               << "张\\r\\n三";
        // The backslash is doubled too, or a typed backslash followed by n would read the same as
        // an escaped line feed.
        QTest::newRow("backslash") << "a\\b"
                                   << "a\\\\b";
        QTest::newRow("backslash before n") << "a\\nb"
                                            << "a\\\\nb";
        QTest::newRow("only breaks") << "\t\r\n"
                                     << "\\t\\r\\n";
    }
    void textEscapesCellBreaks()
    {
        QFETCH(QString, value);
        QFETCH(QString, written);
        const QString path = dir_.filePath(QStringLiteral("escaped.txt"));
        // The value stands in the middle column, with a plain cell after it, so a break that got
        // through would move that cell to another column or row.
        QVERIFY_THROWS_NO_EXCEPTION(WriteTextExport(
            path, {"发票号码", "报销人", "录入方式"}, rowsOf({{QString("00000001"), value, QString("扫描")}})));
        QCOMPARE(readAll(path),
            Codec::toGb18030(
                QStringLiteral("发票号码\t报销人\t录入方式\r\n00000001\t") + written + QStringLiteral("\t扫描")));
    }

    void csv_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QByteArray>("expected");
        // The separator is a semicolon. Since cells are quoted, the semicolon inside the second
        // row's name stays as it is, and an empty cell is a pair of quotes.
        const QString titles = QStringLiteral("\"发票代码\";\"发票号码\";\"开票金额\";\"报销人\"");
        QTest::newRow("every cell quoted, a quote inside doubled")
            << int(Rows.size())
            << Codec::toGb18030(titles +
                   QStringLiteral("\r\n\"044031900111\";\"00000001\";\"88.50\";\"张三\""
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
        // The pattern wants a <tr> without attributes and its end on the same line, because the
        // dot does not match a line feed. A writer that laid out rows otherwise would seem to have
        // written none.
        static const QRegularExpression rowPattern(QStringLiteral("<tr>(.*?)</tr>"));
        static const QRegularExpression cellPattern(QStringLiteral("<t[hd][^>]*>(.*?)</t[hd]>"));
        QList<QStringList> table;
        for (const auto& row : rowPattern.globalMatch(page)) {
            QStringList cells;
            for (const auto& cell : cellPattern.globalMatch(row.captured(1)))
                cells << cell.captured(1);
            table << cells;
        }
        // Checked before the rows are indexed: a failed QCOMPARE returns, so table[3] is reached
        // only when it exists.
        QCOMPARE(table.size(), 4);
        QCOMPARE(table[0], Titles);
        QCOMPARE(table[1], (QStringList {"044031900111", "00000001", "88.50", "张三"}));
        // The cells are compared as they stand in the markup, entities unresolved, which is what
        // shows the escaping. The empty amount must still have a cell, or the name would move one
        // column to the left.
        QCOMPARE(table[2], (QStringList {"044031900111", "00000002", "", "say &quot;hi&quot;; &lt;b&gt;&amp;"}));
        QCOMPARE(table[3], (QStringList {"044031900222", "00000003", "100.00", ""}));
    }

    void rtf()
    {
        const QString path = dir_.filePath(QStringLiteral("a.rtf"));
        QVERIFY_THROWS_NO_EXCEPTION(WriteRtfExport(path, Titles, rowsOf(Rows)));
        const QByteArray bytes = readAll(path);
        QVERIFY(bytes.startsWith("{\\rtf1"));
        QVERIFY(bytes.trimmed().endsWith('}'));
        // Equal counts mean balanced groups here because no value in Rows has a brace; an escaped
        // one would be counted too.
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
        QVERIFY_THROWS_NO_EXCEPTION(WriteRtfExport(path, {QStringLiteral("a{b}\\c")}, rowsOf({})));
        // In the file this reads a\{b\}\\c, with one backslash put before each of the three
        // special characters.
        QVERIFY(readAll(path).contains("a\\{b\\}\\\\c"));
    }

    void xls()
    {
        const QString path = dir_.filePath(QStringLiteral("a.xls"));
        QVERIFY_THROWS_NO_EXCEPTION(WriteXlsExport(path, Titles, rowsOf(Rows)));
        FreeXlReader book(path);
        QVERIFY(book.isOpen());
        QCOMPARE(book.sheetCount(), 1);
        // A sheet must be selected before its rows and cells are asked for.
        QVERIFY(book.selectSheet(0));
        QCOMPARE(book.rows(), 4);
        QCOMPARE(book.columns(), 4);
        for (int column = 0; column < Titles.size(); ++column) {
            QCOMPARE(book.type(0, column), QStringLiteral("text"));
            QCOMPARE(book.value(0, column).toString(), Titles[column]);
        }
        // The code is all digits, yet it must be a text cell, or the leading zero would be lost.
        QCOMPARE(book.type(1, 0), QStringLiteral("text"));
        QCOMPARE(book.value(1, 0).toString(), QStringLiteral("044031900111"));
        QCOMPARE(book.type(1, 2), QStringLiteral("double"));
        QCOMPARE(book.value(1, 2).toDouble(), 88.5);
        QCOMPARE(book.value(1, 3).toString(), QStringLiteral("张三"));
        // An empty value is no text of length 0 but a cell without a value.
        QCOMPARE(book.type(2, 2), QStringLiteral("null"));
        QCOMPARE(book.value(2, 3).toString(), QStringLiteral("say \"hi\"; <b>&"));
        // A whole number may come back as either type; only its value matters.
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
        const QList<QList<ExportCell>> rows = keyRows();
        QVERIFY_THROWS_NO_EXCEPTION(WriteXlsExport(path, titles, rowsOf(rows)));
        FreeXlReader book(path);
        QVERIFY(book.selectSheet(0));
        QCOMPARE(book.type(1, 1), QStringLiteral("text"));
        QCOMPARE(book.value(1, 1).toString(), QStringLiteral("24442000000012345678"));
        QCOMPARE(book.value(2, 0).toString(), QStringLiteral("044031900111"));
        QCOMPARE(book.value(2, 2).toDouble(), 123456789012.34);

        // The cell values come from one reader, the widths and number formats from another that
        // goes through the records itself.
        const XlsLayout layout(path);
        const int least[] = {12, 20, 16, 8, 19, 8, 8};  // characters of the longest value
        for (int column = 0; column < titles.size(); ++column) {
            const int format = column == SearchAmount ? TwoDecimalsFormat : TextFormat;
            // Without this check a missing column would read as width 0 and format 0, and the
            // failure would not say that the column itself is absent.
            QVERIFY2(layout.columns.contains(column), qPrintable(titles[column]));
            QVERIFY2(layout.columns[column].first >= least[column], qPrintable(titles[column]));
            QCOMPARE(layout.columns[column].second, format);
            // Empty cells are included: row 1 has no code, row 2 neither date nor name. A cell
            // without a record reads as format 0, so the writer must give empty cells a formatted
            // record as well.
            for (int row = 1; row <= 2; ++row)
                QCOMPARE(layout.cells.value({row, column}), format);
        }
    }

    // Each column as wide as its widest text, title included, an East Asian
    // character counting two, plus two characters of room; at most 60.
    void columnWidthsFitTheValues_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QList<ExportCell>>("reimbursers");
        QTest::addColumn<int>("width");
        for (const QString extension : {"xls", "xlsx"}) {
            const auto row = [&extension](
                                 const char* name) { return qPrintable(extension + u' ' + QLatin1String(name)); };
            // The title has 3 characters, counted as 6, and 2 of room make 8; the single character
            // of the value would need only 4. For the ascii name below it is 18 + 2 = 20.
            QTest::newRow(row("title widest"))
                << extension << QList<ExportCell> {QString("王"), std::monostate {}} << 8;
            QTest::newRow(row("ascii name")) << extension << QList<ExportCell> {QString("Alexander Hamilton")} << 20;
            // The widest value decides, not the first or the last: 6 characters count 12, and 2
            // more make 14.
            QTest::newRow(row("chinese name"))
                << extension << QList<ExportCell> {QString("欧阳娜娜"), QString("欧阳娜娜娜娜")} << 14;
            QTest::newRow(row("fullwidth")) << extension << QList<ExportCell> {QString("ＡＢＣＤＥ")} << 12;
            // 50 characters would ask for 50 * 2 + 2 = 102.
            QTest::newRow(row("fifty chinese characters, capped"))
                << extension << QList<ExportCell> {QString(50, QChar(0x5F20))} << 60;
        }
    }
    void columnWidthsFitTheValues()
    {
        QFETCH(QString, extension);
        QFETCH(QList<ExportCell>, reimbursers);
        QFETCH(int, width);
        const QStringList titles {"发票号码", "开票金额", "报销人"};
        QList<QList<ExportCell>> rows;
        // Number and amount are the same in each row, so the first two widths stay fixed and only
        // the third column depends on the data row.
        for (const ExportCell& reimburser : reimbursers)
            rows << QList<ExportCell> {QString("00000001"), 1234567.5, reimburser};
        const QString path = dir_.filePath(QStringLiteral("widths.") + extension);
        QList<int> widths;
        if (extension == u"xls") {
            QVERIFY_THROWS_NO_EXCEPTION(WriteXlsExport(path, titles, rowsOf(rows)));
            const XlsLayout layout(path);
            for (int column = 0; column < titles.size(); ++column)
                widths << layout.columns.value(column).first;
        } else {
            QVERIFY_THROWS_NO_EXCEPTION(WriteXlsxExport(path, titles, rowsOf(rows)));
            QHash<int, XlsxFile::Column> columns;
            // The visitor ignores the cells; the sheet is read for its column elements alone.
            QVERIFY(XlsxFile(path).readSheet(
                1, [](int, int, const XlsxFile::Cell&) {}, &columns));
            for (int column = 0; column < titles.size(); ++column)
                widths << int(columns.value(column).width);  // the file adds the cell padding as a fraction
        }
        // 发票号码: its title; 开票金额: "1234567.50".
        QCOMPARE(widths, (QList<int> {10, 12, width}));
    }

    // What is typed into the template's key and date columns stays text.
    void templateFormatsKeysAndDatesAsText()
    {
        const QString path = dir_.filePath(QStringLiteral("模板.xls"));
        QVERIFY_THROWS_NO_EXCEPTION(WriteImportTemplate(path));
        FreeXlReader book(path);
        QVERIFY(book.selectSheet(0));
        QCOMPARE(book.rows(), 1);
        const XlsLayout layout(path);
        // The enum value serves both as the index into the titles and as the sheet's column, so
        // the two orders must agree.
        for (int column : {SearchInvoiceCode, SearchInvoiceNumber, SearchInvoiceDate}) {
            QCOMPARE(book.value(0, column).toString(), ReimbursementColumns::titles()[column]);
            // The format is looked up on the column, not on cells: the template has only its title
            // row, so what is typed below takes the format from the column.
            QCOMPARE(layout.columns.value(column).second, TextFormat);
        }
        // Room for the 20 digits of the longest invoice number.
        QVERIFY(layout.columns.value(SearchInvoiceNumber).first >= 20);
    }

    void xlsIntegerCells()
    {
        const QString path = dir_.filePath(QStringLiteral("i.xls"));
        QVERIFY_THROWS_NO_EXCEPTION(WriteXlsExport(path, {QStringLiteral("报销方式")}, rowsOf({{qint64(2)}})));
        FreeXlReader book(path);
        QVERIFY(book.selectSheet(0));
        // An integer cell is to come back as an integer, while an amount such as 88.5 comes back
        // as a double.
        QCOMPARE(book.type(1, 0), QStringLiteral("int"));
        QCOMPARE(book.value(1, 0).toLongLong(), 2);
    }

    void xlsEmptyResultHoldsTheTitleRow()
    {
        const QString path = dir_.filePath(QStringLiteral("e.xls"));
        QVERIFY_THROWS_NO_EXCEPTION(WriteXlsExport(path, Titles, rowsOf({})));
        FreeXlReader book(path);
        QVERIFY(book.selectSheet(0));
        // The title row alone, with no empty row after it.
        QCOMPARE(book.rows(), 1);
        QCOMPARE(book.value(0, 3).toString(), Titles[3]);
    }

    // A sheet holds 65,536 rows: the rest continues on further sheets, each
    // headed by the titles again, and no row is lost.
    void xlsLongExportContinuesOnFurtherSheets()
    {
        // The titles take one row of each sheet, which leaves 65,535 for data. The count fills two
        // sheets to the last row and puts 3 rows on a third, so a slip of one at either border
        // would show.
        const int rows = 65535 + 65535 + 3;
        const ExportRowSource source = numberedRows(rows);
        const QString path = dir_.filePath(QStringLiteral("long.xls"));
        QVERIFY_THROWS_NO_EXCEPTION(WriteXlsExport(path, {QStringLiteral("n")}, source));
        FreeXlReader book(path);
        QVERIFY(book.isOpen());
        QCOMPARE(book.sheetCount(), 3);
        const int expectedRows[] = {65536, 65536, 4};
        // The number that the first data row of the next sheet must have. It goes from 1 to 65536
        // to 131071 and ends at 131074, one past the last row.
        qint64 next = 1;
        for (int sheet = 0; sheet < 3; ++sheet) {
            QVERIFY(book.selectSheet(sheet));
            QCOMPARE(book.rows(), expectedRows[sheet]);
            QCOMPARE(book.value(0, 0).toString(), QStringLiteral("n"));
            QCOMPARE(book.value(1, 0).toLongLong(), next);
            next += book.rows() - 1;
            // The first and the last number of a sheet, together with its row count, show that no
            // row was lost or written twice at a border.
            QCOMPARE(book.value(book.rows() - 1, 0).toLongLong(), next - 1);
        }
        QCOMPARE(next - 1, rows);
    }

    void xlsx()
    {
        const QString path = dir_.filePath(QStringLiteral("a.xlsx"));
        QVERIFY_THROWS_NO_EXCEPTION(WriteXlsxExport(path, Titles, rowsOf(Rows)));
        const XlsxFile book(path);
        QVERIFY(book.isOpen());
        QCOMPARE(book.sheetNames(), QStringList {"Sheet1"});
        const auto cells = book.cells(1);
        // Five columns are asked for although the table has four, to show that nothing stands to
        // its right.
        QCOMPARE(describeRow(cells, 0, 5),
            (QStringList {"text:发票代码", "text:发票号码", "text:开票金额", "text:报销人", "blank"}));
        QCOMPARE(
            describeRow(cells, 1, 4), (QStringList {"text:044031900111", "text:00000001", "number:88.5", "text:张三"}));
        QCOMPARE(describeRow(cells, 2, 4),
            (QStringList {"text:044031900111", "text:00000002", "blank", "text:say \"hi\"; <b>&"}));
        // The file holds the bare number, 100 and not 100.00 as in the text formats; the two
        // decimals are left to the cell's number format.
        QCOMPARE(describeRow(cells, 3, 4), (QStringList {"text:044031900222", "text:00000003", "number:100", "blank"}));
        // The row below the last must be empty too.
        QCOMPARE(describeRow(cells, 4, 4), (QStringList {"blank", "blank", "blank", "blank"}));
    }

    // Keys stay text with every digit (a 数电票's 20, leading zeros), 开票金额 is a
    // number exact to the cent; each column is wide enough and formatted for what it holds.
    void xlsxKeepsEveryDigitAndFormatsColumns()
    {
        const QString path = dir_.filePath(QStringLiteral("keys.xlsx"));
        const QStringList titles = ReimbursementColumns::titles();
        // A third row is added to those shared with the .xls test: a code of zeros only, which as
        // a number would shrink to 0, and an amount of a few cents, which binary cannot hold
        // exactly.
        const QList<QList<ExportCell>> rows = keyRows()
            << QList<ExportCell> {QString("0000"), QString("0012"), 0.07, QString("20230301"),
                   QString("2023-03-01 00:00:00"), QString("李四"), QString("手工录入")};
        QVERIFY_THROWS_NO_EXCEPTION(WriteXlsxExport(path, titles, rowsOf(rows)));
        const XlsxFile book(path);
        QHash<int, XlsxFile::Column> columns;
        QHash<QPair<int, int>, XlsxFile::Cell> cells;
        // Read directly and not through cells(), so that the columns are gathered in the same
        // pass.
        QVERIFY(book.readSheet(
            1,
            [&cells](int row, int column, const XlsxFile::Cell& cell) {
                cells.insert({row, column}, cell);
            },
            &columns));
        for (int column = 0; column < titles.size(); ++column)
            QCOMPARE(describe(cells, 0, column), QStringLiteral("text:") + titles[column]);
        QCOMPARE(describeRow(cells, 1, 7).mid(3),
            (QStringList {"text:20230215", "text:2023-02-15 10:20:30", "text:张三", "text:扫描"}));
        QCOMPARE(describeRow(cells, 1, 2), (QStringList {"blank", "text:24442000000012345678"}));
        // The amount is compared with itself and so left open here, since its text depends on how
        // the writer prints a double. It is checked as a number further down.
        QCOMPARE(describeRow(cells, 2, 7),
            (QStringList {"text:044031900111", "text:00000001", describe(cells, 2, 2), "blank",
                "text:2023-02-16 08:00:00", "blank", "text:手工录入"}));
        QCOMPARE(describeRow(cells, 3, 2), (QStringList {"text:0000", "text:0012"}));
        // 开票金额: number cells holding the same double as the stored amount, so exact to the cent.
        const double amounts[] = {99999999.99, 123456789012.34, 0.07};
        for (int row = 1; row <= 3; ++row) {
            const XlsxFile::Cell amount = cells.value({row, SearchAmount});
            QVERIFY(amount.type.isEmpty() || amount.type == u"n");
            QCOMPARE(amount.value.toDouble(), amounts[row - 1]);
            // QCOMPARE lets doubles differ by about one part in 10^12, which is 0.12 for an amount
            // of 123456789012.34. Comparing the text with two decimals is what checks the cents.
            QCOMPARE(QString::number(amount.value.toDouble(), 'f', 2), QString::number(amounts[row - 1], 'f', 2));
        }

        const int least[] = {12, 20, 16, 8, 19, 8, 8};  // characters of the longest value
        for (int column = 0; column < titles.size(); ++column) {
            const int format = column == SearchAmount ? TwoDecimalsFormat : TextFormat;
            QVERIFY2(columns.contains(column), qPrintable(titles[column]));
            QVERIFY2(columns[column].width >= least[column], qPrintable(titles[column]));
            // A column names a style, and the style's entry in cellXfs names the number format,
            // hence the two steps. A style without an entry gives -1, which matches neither
            // format.
            QCOMPARE(book.numberFormatOf(columns[column].style), format);
            // This takes in the empty cells too: one missing from the sheet would read as style 0,
            // so blanks need a cell with the column's format.
            for (int row = 1; row <= 3; ++row)
                QCOMPARE(book.numberFormatOf(cells.value({row, column}).style), format);
        }
    }

    void xlsxIntegerCellsAndEmptyResult()
    {
        const QString integers = dir_.filePath(QStringLiteral("i.xlsx"));
        QVERIFY_THROWS_NO_EXCEPTION(WriteXlsxExport(integers, {QStringLiteral("报销方式")}, rowsOf({{qint64(2)}})));
        QCOMPARE(describeRow(XlsxFile(integers).cells(1), 1, 1), QStringList {"number:2"});

        const QString empty = dir_.filePath(QStringLiteral("e.xlsx"));
        QVERIFY_THROWS_NO_EXCEPTION(WriteXlsxExport(empty, Titles, rowsOf({})));
        const auto cells = XlsxFile(empty).cells(1);
        // As many cells as titles: the sheet has nothing below the title row, not even blank cells
        // with a style.
        QCOMPARE(cells.size(), Titles.size());
        QCOMPARE(describe(cells, 0, 3), QStringLiteral("text:") + Titles[3]);
    }

    // The desk may run in a locale whose decimal point is a comma; the numbers
    // in the file never have one. The locale is built here, numbers only.
    void xlsxNumbersIgnoreTheLocale()
    {
        const QString locales = dir_.filePath(QStringLiteral("locales"));
        QVERIFY(QDir().mkpath(locales));
        QFile source(locales + QStringLiteral("/comma.src"));
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write("LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
        source.close();
        // Exits with 1 for the categories left undefined, yet writes the locale.
        QProcess::execute(QStringLiteral("localedef"),
            {QStringLiteral("-c"), QStringLiteral("-i"), source.fileName(), QStringLiteral("-f"),
                QStringLiteral("ANSI_X3.4-1968"), locales + QStringLiteral("/comma")});
        // glibc looks for locales in this folder, so it must be set before setlocale is called
        // with the new name.
        qputenv("LOCPATH", QFile::encodeName(locales));
        // Copied into a string, because a later setlocale call may overwrite the text that the
        // returned pointer leads to.
        const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
        // Runs on every way out, including the return inside QSKIP or a failed check. Otherwise
        // the tests that follow would run with the comma.
        const auto restore = qScopeGuard([&previous] {
            std::setlocale(LC_NUMERIC, previous.c_str());
            qunsetenv("LOCPATH");
        });
        // A null result means that the locale could not be loaded, for example because localedef
        // is not installed.
        if (!std::setlocale(LC_NUMERIC, "comma"))
            QSKIP("localedef cannot build a locale here");
        char text[8];
        // Shows that the comma really is in force in this process; without that, the check of the
        // file would pass and prove nothing.
        std::snprintf(text, sizeof text, "%.1f", 0.5);
        QCOMPARE(text, "0,5");

        const QString path = dir_.filePath(QStringLiteral("comma.xlsx"));
        QVERIFY_THROWS_NO_EXCEPTION(WriteXlsxExport(path, Titles, rowsOf(Rows)));
        QCOMPARE(describe(XlsxFile(path).cells(1), 1, 2), QStringLiteral("number:88.5"));
        // The comma must still be in force afterwards: the writer may not get its decimal point by
        // leaving the process in another locale.
        std::snprintf(text, sizeof text, "%.1f", 0.5);
        QCOMPARE(text, "0,5");
    }

    // No 65,536-row limit: a long export stays on one sheet.
    void xlsxLongExportStaysOnOneSheet()
    {
        // 69,536 rows of data, more than an .xls sheet can hold.
        const int rows = 65536 + 4000;
        const QString path = dir_.filePath(QStringLiteral("long.xlsx"));
        QVERIFY_THROWS_NO_EXCEPTION(
            WriteXlsxExport(path, {QStringLiteral("n"), QStringLiteral("报销人")}, countingRows(rows)));
        const XlsxFile book(path);
        QCOMPARE(book.sheetNames(), QStringList {"Sheet1"});
        int lastRow = -1;
        QString lastNumber, lastName;
        // Only the latest cell of each column is kept, which avoids a hash of some 139,000 cells.
        // As cells are visited in the order of the file, what remains is the last row.
        QVERIFY(book.readSheet(1, [&](int row, int column, const XlsxFile::Cell& cell) {
            lastRow = row;
            (column == 0 ? lastNumber : lastName) = cell.value;
        }));
        // The titles take row 0, so the index of the last row equals the number of data rows. Its
        // name ends in 69536 % 100 = 36.
        QCOMPARE(lastRow, rows);
        QCOMPARE(lastNumber, QString::number(rows));
        QCOMPARE(lastName, QStringLiteral("报销人%1").arg(rows % 100));
    }

    // A sheet holds 1,048,576 rows: the rest goes on in a second sheet, headed
    // by the titles again, and no row is lost.
    void xlsxBeyondASheetGoesOnInTheNext()
    {
        // 1,048,576 rows less the title row leave 1,048,575 for data, so the first sheet is full
        // and 3 rows go to the second.
        const int rows = 1048575 + 3;
        const ExportRowSource source = numberedRows(rows);
        const QString path = dir_.filePath(QStringLiteral("beyond.xlsx"));
        QVERIFY_THROWS_NO_EXCEPTION(WriteXlsxExport(path, {QStringLiteral("n")}, source));
        const XlsxFile book(path);
        QCOMPARE(book.sheetNames(), (QStringList {"Sheet1", "Sheet2"}));
        const int expectedRows[] = {1048576, 4};
        // Kept across the sheets, so the second must go on with the number after the first sheet's
        // last.
        qint64 next = 1;
        for (int sheet = 1; sheet <= 2; ++sheet) {
            int count = 0;
            bool inOrder = true;
            QString title;
            // With a single column a cell stands for a row. Each must have the next row index and,
            // below the title, the next number. After the first mismatch the && skips the
            // increments, so both counters stay where the order broke.
            QVERIFY(book.readSheet(sheet, [&](int row, int, const XlsxFile::Cell& cell) {
                if (row == 0)
                    title = cell.value;
                else
                    inOrder = inOrder && cell.value.toLongLong() == next++;
                inOrder = inOrder && row == count++;
            }));
            QCOMPARE(title, QStringLiteral("n"));
            QVERIFY(inOrder);
            // Counts the title row as well, hence 4 for the three rows left over.
            QCOMPARE(count, expectedRows[sheet - 1]);
        }
        QCOMPARE(next - 1, rows);
    }

    // A search that fails part way (the database's error passes through)
    // leaves neither a file nor a temporary one, and an earlier export stays.
    void failingSourceLeavesTheEarlierFile_data()
    {
        QTest::addColumn<ExportType>("type");
        QTest::newRow("xls") << ExportType::Excel;
        QTest::newRow("xlsx") << ExportType::Xlsx;
    }
    void failingSourceLeavesTheEarlierFile()
    {
        QFETCH(ExportType, type);
        // A folder of its own, so that the listing at the end sees only what this test wrote.
        QTemporaryDir folder;
        const QString name = QStringLiteral("out.") + ExportFormatOf(type).extension;
        const QString path = folder.filePath(name);
        QVERIFY_THROWS_NO_EXCEPTION(WriteExportFile(type, path, Titles, rowsOf(Rows)));
        const QByteArray earlier = readAll(path);
        int given = 0;
        const ExportRowSource failing = [&given](QList<ExportCell>& row) {
            // The source gives 1000 rows and throws on the next call, when the export is well
            // under way.
            if (++given > 1000)
                throw StoreError(QStringLiteral("database disk image is malformed"));
            row = {QStringLiteral("044031900111"), QString::number(given)};
            return true;
        };
        // The source's own exception type must arrive, not an ExportError made from it.
        QVERIFY_THROWS_EXCEPTION(StoreError, WriteExportFile(type, path, Titles, failing));
        QCOMPARE(readAll(path), earlier);
        // Hidden files are listed too, as a temporary file may have a name that starts with a dot.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList {name});
    }

    // A folder that fills up at any point of the export: either the whole
    // workbook is there or an error and nothing at all.
    void onAFillingFolderIsWholeOrAbsent_data() { failingSourceLeavesTheEarlierFile_data(); }
    void onAFillingFolderIsWholeOrAbsent()
    {
        QFETCH(ExportType, type);
        const QString full = dir_.filePath(QStringLiteral("full"));
        SmallFileSystem fileSystem(full, 64);
        // Mounting needs rights that a normal user lacks, so the test is skipped there instead of
        // failing.
        if (!fileSystem.mounted())
            QSKIP("no small tmpfs can be mounted here (needs root)");
        const QStringList titles = ReimbursementColumns::titles();
        int failures = 0;
        // Each round writes 5 rows more, which moves the point where the space runs out through
        // the different steps of the export.
        for (int rows = 0; rows <= 400; rows += 5) {
            int given = 0;
            const ExportRowSource source = [rows, &given](QList<ExportCell>& row) {
                if (given == rows)
                    return false;
                ++given;
                row = {QString("044031900333"), QString::number(10000000 + given), 12.5, QString("20190401"),
                    QString("2019-04-01 12:00:00"), QStringLiteral("报销人%1").arg(given), QString("扫描")};
                return true;
            };
            const QString path = full + QStringLiteral("/out.") + ExportFormatOf(type).extension;
            try {
                WriteExportFile(type, path, titles, source);
            } catch (const ExportError& failure) {
                ++failures;
                // The message has to begin with the file's path, in the separators of the
                // platform, so that the user sees which file failed.
                QVERIFY2(failure.message().startsWith(QDir::toNativeSeparators(path)), qPrintable(failure.message()));
                // Hidden files count as well, so a temporary file left behind would fail the
                // check.
                QVERIFY2(QDir(full).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                    qPrintable(QString::number(rows)));
                continue;
            }
            int lastRow = -1;
            QString lastNumber;
            if (type == ExportType::Xlsx) {
                // With the titles in row 0, the last index is the number of data rows; for 0 rows
                // it is 0. Column 1 has the invoice number.
                QVERIFY(XlsxFile(path).readSheet(1, [&](int row, int column, const XlsxFile::Cell& cell) {
                    lastRow = row;
                    if (column == 1)
                        lastNumber = cell.value;
                }));
            } else {
                // Here the size is compared with the number of data rows, so the title row is not
                // among sheet.rows.
                const Xls::Sheet sheet = Xls::readWorkbook(path).first();
                lastRow = int(sheet.rows.size());
                lastNumber = sheet.rows.isEmpty() ? QString() : sheet.rows.last().value(1);
            }
            // An export that did not throw must be complete; a shorter file without an error would
            // fail here.
            QCOMPARE(lastRow, rows);
            if (rows > 0)
                QCOMPARE(lastNumber, QString::number(10000000 + rows));
            // Each round must start with an empty folder: a file left over would take up space and
            // break the check for emptiness after a failure.
            QVERIFY(QFile::remove(path));
        }
        // At least one round must have run out of space, or the loop has tested only exports that
        // fit.
        QVERIFY(failures > 0);
    }

    void unwritableFileGivesTheErrorAndLeavesNothing_data()
    {
        QTest::addColumn<ExportType>("type");
        // The rows come from the program's own list of formats, so a new format is tested here
        // without a change.
        for (const ExportFormat& format : ExportFormats())
            QTest::newRow(qPrintable(format.extension)) << format.type;
    }
    void unwritableFileGivesTheErrorAndLeavesNothing()
    {
        QFETCH(ExportType, type);
        // The parent folders do not exist, so the file cannot be created whatever rights the user
        // has.
        const QString path = dir_.filePath(QStringLiteral("missing/folder/out.") + ExportFormatOf(type).extension);
        QString error;
        try {
            WriteExportFile(type, path, Titles, rowsOf(Rows));
        } catch (const ExportError& failure) {
            error = failure.message();
        }
        // The text stays empty when nothing is thrown, so an export that fails silently is caught
        // here.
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
        // The same path again, now with the titles only, so the new content is shorter than the
        // old one it replaces.
        QVERIFY_THROWS_NO_EXCEPTION(WriteExportFile(type, path, Titles, rowsOf({})));
        const QByteArray second = readAll(path);
        // A file that could not be read would also differ from the first, so an empty result is
        // ruled out before the two are compared.
        QVERIFY(!second.isEmpty());
        QVERIFY(second != first);
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<ExportType>("type");
        QTest::addColumn<QString>("written");
        QTest::newRow("proposed name, workbook")
            << "20190409012040_电子发票报销记录" << ExportType::Excel << "20190409012040_电子发票报销记录.xls";
        QTest::newRow("extension already there") << "abc.xls" << ExportType::Excel << "abc.xls";
        // Case is ignored in the comparison, and the name keeps the capitals as typed.
        QTest::newRow("extension in capitals") << "abc.XLS" << ExportType::Excel << "abc.XLS";
        QTest::newRow("the type decides, not the name") << "abc.xls" << ExportType::Text << "abc.xls.txt";
        QTest::newRow("csv") << "a" << ExportType::Csv << "a.csv";
        QTest::newRow("htm") << "a" << ExportType::Html << "a.htm";
        QTest::newRow("rtf") << "a.rtf" << ExportType::Rtf << "a.rtf";
        QTest::newRow("xlsx") << "abc" << ExportType::Xlsx << "abc.xlsx";
        // One extension is the beginning of the other, so neither may be taken for the other in
        // either direction; the right one is added after it.
        QTest::newRow("xlsx, not the .xls extension") << "abc.xls" << ExportType::Xlsx << "abc.xls.xlsx";
        QTest::newRow("xls, not the .xlsx extension") << "abc.xlsx" << ExportType::Excel << "abc.xlsx.xls";
    }
    void fileNames()
    {
        QFETCH(QString, chosen);
        QFETCH(ExportType, type);
        QFETCH(QString, written);
        QCOMPARE(ExportFileName(chosen, type), written);
    }

    void typedExtensionSelectsTheType_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<ExportType>("filterType");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension: the filter's") << "a" << ExportType::Excel << "a.xls";
        // The typed extension wins over the filter. With the filter's type the name would become
        // name.xlsx.xls.
        QTest::newRow("xlsx typed, xls selected") << "name.xlsx" << ExportType::Excel << "name.xlsx";
        QTest::newRow("xls typed, xlsx selected") << "name.xls" << ExportType::Xlsx << "name.xls";
        QTest::newRow("csv in capitals") << "r.CSV" << ExportType::Excel << "r.CSV";
        QTest::newRow("txt typed, rtf selected") << "r.txt" << ExportType::Rtf << "r.txt";
        QTest::newRow("an unknown extension is part of the name") << "r.doc" << ExportType::Excel << "r.doc.xls";
        // What follows the last dot is no known extension, so it stays part of the name and the
        // filter decides.
        QTest::newRow("a dot inside the name") << "2026.01" << ExportType::Csv << "2026.01.csv";
    }
    void typedExtensionSelectsTheType()
    {
        QFETCH(QString, chosen);
        QFETCH(ExportType, filterType);
        QFETCH(QString, written);
        // The two calls work as a pair: the first settles the type from the name or the filter,
        // the second adds that type's extension unless the name already ends in it.
        QCOMPARE(ExportFileName(chosen, ChosenExportType(chosen, filterType)), written);
    }

    void proposedName()
    {
        QCOMPARE(ExportProposedName(QDateTime(QDate(2019, 4, 9), QTime(1, 20, 40))),
            QStringLiteral("20190409012040_电子发票报销记录"));
        // A single-digit minute and second are padded with a zero, and the hour runs to 23:
        // 23:05:09 becomes 230509.
        QCOMPARE(ExportProposedName(QDateTime(QDate(2019, 12, 31), QTime(23, 5, 9))),
            QStringLiteral("20191231230509_电子发票报销记录"));
    }

    void dialogFilterInIndexOrder()
    {
        QCOMPARE(ExportDialogFilter(),
            QStringLiteral("文本文件(*.txt);;文本交换文件(*.csv);;htm文件(*.htm);;"
                           "副文本文件(*.rtf);;Excel工作簿(*.xls);;Excel工作簿(*.xlsx)"));
        QCOMPARE(ExportTypeOfFilter(QStringLiteral("文本文件(*.txt)")), ExportType::Text);
        // The two workbook filters share the same label, so only the pattern in brackets tells
        // them apart.
        QCOMPARE(ExportTypeOfFilter(QStringLiteral("Excel工作簿(*.xls)")), ExportType::Excel);
        QCOMPARE(ExportTypeOfFilter(QStringLiteral("Excel工作簿(*.xlsx)")), ExportType::Xlsx);
        // A text that is none of the filters gives no type instead of a default.
        QVERIFY(!ExportTypeOfFilter(QStringLiteral("x")));
    }

private:
    // Created once with the test object and removed with it, together with the files written
    // there.
    QTemporaryDir dir_;
};

QTEST_MAIN(RecordsExportTest)
#include "tst_export.moc"
