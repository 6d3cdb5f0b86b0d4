/*
 * Builds small .xls files, reads them back through Xls and compares the result with headings and
 * rows held as text. Many cases assemble raw records with BiffBuilder, so a single byte or field
 * can be placed exactly; others save a workbook with WorkbookWriter, which also checks that writer
 * and reader agree. Expected failures arrive as XlsError, and those tests catch it themselves,
 * because the read() helper turns it into an empty sheet. The files share one temporary folder,
 * and data-driven tests overwrite theirs on the next data row. The last test needs FPHX_STAGE_DIR
 * to point at a folder that holds the staged template.
 */
#include "store/ReimbursementColumns.h"
#include "tests/xls/BiffBuilder.h"
#include "xls/BiffRecords.h"
#include "xls/SheetRowSource.h"
#include "xls/WorkbookReader.h"
#include "xls/XlsWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

using namespace Xls::Biff;
using Xls::Cell;
using ReadLimit = qint64 Xls::ReadLimits::*;
// Lets a data table carry a pointer to a ReadLimits member, so that one test can tighten a
// different limit on each data row.
Q_DECLARE_METATYPE(ReadLimit)

class XlsReaderTest : public QObject {
    Q_OBJECT
private slots:
    void writtenWorkbookReadsBack();
    void usedRangeSkipsFormattedBlanks();
    void numberRecords();
    void formulaResults();
    void labelsAndBooleans();
    void datesByCellFormat_data();
    void datesByCellFormat();
    void sharedStringsAcrossContinue();
    void refusedFiles_data();
    void refusedFiles();
    void farCellsAreHeldSparsely();
    void cellBeyondTheLastColumnIsDamage_data();
    void cellBeyondTheLastColumnIsDamage();
    void largerThanTheLimits_data();
    void largerThanTheLimits();
    void writerAndReaderAgreeOnTheLimits_data();
    void writerAndReaderAgreeOnTheLimits();
    void stagedTemplateHasTheHeadings();

private:
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Gives the first sheet only. An XlsError is logged and becomes an empty sheet, so the
    // caller's comparison fails with the reason in the log. A test that expects a refusal must
    // call readWorkbook itself.
    static Xls::Sheet read(const QString& file)
    {
        try {
            return Xls::readWorkbook(file).first();
        } catch (const Xls::XlsError& error) {
            qWarning() << error.message();
            return {};
        }
    }
    // Lives as long as the test object, so a file left by one test is still there for the next
    // one.
    QTemporaryDir dir_;
};

void XlsReaderTest::writtenWorkbookReadsBack()
{
    Xls::WorkbookWriter writer;
    writer.beginSheet(QStringLiteral("数据"));
    writer.appendRow({QStringLiteral("发票代码"), QStringLiteral("发票号码"), QStringLiteral("开票金额")});
    writer.appendRow({QStringLiteral("044001900111"), qint64(1234), 123.45});
    // A blank cell and an empty text must both read back as "". The number does not fit in 32 bits
    // and must still come back as plain digits, without an exponent or decimals.
    writer.appendRow({Cell(), qint64(44001900111), Cell(QString())});
    // The second sheet must leave no trace in the result, as read() takes the first.
    writer.beginSheet(QStringLiteral("second"));
    writer.appendRow({QStringLiteral("not read")});
    QCOMPARE(writer.save(path("round.xls")), QString());

    const Xls::Sheet sheet = read(path("round.xls"));
    QCOMPARE(sheet.name, QStringLiteral("数据"));
    QCOMPARE(sheet.headings, QStringList({"发票代码", "发票号码", "开票金额"}));
    QCOMPARE(sheet.rows.size(), 2);
    QCOMPARE(sheet.rows[0], QStringList({"044001900111", "1234", "123.45"}));
    QCOMPARE(sheet.rows[1], QStringList({"", "44001900111", ""}));
}

void XlsReaderTest::usedRangeSkipsFormattedBlanks()
{
    BiffBuilder b;
    // Rows and columns count from zero, so the used range starts at row 1, column 1, and neither
    // row 0 nor column 0 may appear in the result.
    putRecord(b.sheet, Label, BiffBuilder::cell(1, 1, 0) + BiffBuilder::unicodeString("a", false));
    putRecord(b.sheet, Label, BiffBuilder::cell(1, 2, 0) + BiffBuilder::unicodeString("b", false));
    // Row 3 is empty in the middle; row 4 holds a value; row 6 only formatted blanks.
    putRecord(b.sheet, Label, BiffBuilder::cell(4, 2, 0) + BiffBuilder::unicodeString("c", false));
    putRecord(b.sheet, Blank, BiffBuilder::cell(6, 1, 0));
    // This blank span starts at column 0, left of every value. If blanks counted, the headings
    // would gain an empty first column and the rows would run on to row 7.
    QByteArray mulBlank = BiffBuilder::cell(7, 0, 0);
    put16(mulBlank, 0);
    put16(mulBlank, 5);
    putRecord(b.sheet, MulBlank, mulBlank);
    QVERIFY(b.save(path("range.xls")));

    const Xls::Sheet sheet = read(path("range.xls"));
    QCOMPARE(sheet.headings, QStringList({"a", "b"}));
    // Row 1 gives the headings, and rows 2, 3 and 4 give these three. The empty rows between
    // values are kept so that positions stay true; the blanks in rows 6 and 7 add nothing.
    QCOMPARE(sheet.rows, QList<QStringList>({{"", ""}, {"", ""}, {"", "c"}}));
}

void XlsReaderTest::numberRecords()
{
    BiffBuilder b;
    putRecord(b.sheet, Label, BiffBuilder::cell(0, 0, 0) + BiffBuilder::unicodeString("h", false));
    QByteArray rk = BiffBuilder::cell(1, 0, 0);
    // An RK value keeps its number in the upper 30 bits. Bit 1 marks an integer and bit 0 a
    // division by 100, so 12345 is stored as 49383 and reads as 123.45.
    put32(rk, (quint32(12345) << 2) | 0x3);  // integer, divided by 100
    putRecord(b.sheet, Rk, rk);
    // MULRK: an integer, a float RK (1.5: the top 30 bits of the double), a negative integer.
    QByteArray mul = BiffBuilder::cell(2, 0, 0).left(4);
    // The left(4) above keeps only the row and first column, because in MULRK each value brings
    // its own XF index in front of its RK.
    put16(mul, 0);
    put32(mul, (quint32(1234) << 2) | 0x2);
    put16(mul, 0);
    put32(mul, 0x3FF80000);
    put16(mul, 0);
    // -7 * 4 is 0xFFFFFFE4, and the integer bit makes it 0xFFFFFFE6. The reader has to shift it
    // back with the sign kept; an unsigned shift would give 1073741817.
    put32(mul, quint32(-7 * 4) | 0x2);
    // The record ends with its last column, here 2 for the three values in columns 0 to 2.
    put16(mul, 2);
    putRecord(b.sheet, MulRk, mul);
    QByteArray number = BiffBuilder::cell(3, 0, 0);
    putDouble(number, 1.0 / 3.0);
    putRecord(b.sheet, Number, number);
    QVERIFY(b.save(path("numbers.xls")));

    const Xls::Sheet sheet = read(path("numbers.xls"));
    QCOMPARE(sheet.rows.size(), 3);
    QCOMPARE(sheet.rows[0].first(), QStringLiteral("123.45"));
    QCOMPARE(sheet.rows[1].mid(0, 3), QStringList({"1234", "1.5", "-7"}));
    // The text is cut to 15 significant digits, although a double could give more.
    QCOMPARE(sheet.rows[2].first(), QStringLiteral("0.333333333333333"));
}

void XlsReaderTest::formulaResults()
{
    BiffBuilder b;
    // Lays out a FORMULA record as cell position, eight result bytes, option flags, a reserved
    // field and the length of the expression. Records are appended in call order, which matters
    // for a text result.
    auto formula = [&](int row, const QByteArray& result) {
        QByteArray d = BiffBuilder::cell(row, 0, 0) + result;
        put16(d, 0);
        put32(d, 0);
        put16(d, 0);  // an empty expression: only the cached result matters here
        putRecord(b.sheet, Formula, d);
    };
    QByteArray num;
    putDouble(num, 44001900111.0);
    formula(0, num);
    // FFFF in the last two bytes says that the result is no number. The first byte then gives the
    // kind: 0 text, 1 boolean, 2 error, 3 empty text. For a boolean or an error the third byte
    // holds the value.
    formula(1, QByteArray::fromHex("000000000000FFFF"));
    // The text result follows in a STRING record continued over a CONTINUE record.
    QByteArray text = BiffBuilder::unicodeString(QStringLiteral("00001234发票"), true);
    // Nine bytes are the three-byte string header and three two-byte characters, so the split
    // falls after "000". The STRING record must come straight after its formula, since it names no
    // cell.
    putRecord(b.sheet, String, text.left(9));
    // A CONTINUE inside the characters starts with a new flag byte; 1 means that two-byte
    // characters follow. Taken as text, it would shift all the rest by one byte.
    putRecord(b.sheet, Continue, QByteArray(1, '\1') + text.mid(9));
    formula(2, QByteArray::fromHex("010001000000FFFF"));  // TRUE
    formula(3, QByteArray::fromHex("020007000000FFFF"));  // #DIV/0!
    formula(4, QByteArray::fromHex("030000000000FFFF"));  // empty text
    // A value below the empty text keeps row 4 inside the used range, so its "" can be checked.
    putRecord(b.sheet, Label, BiffBuilder::cell(5, 0, 0) + BiffBuilder::unicodeString("end", false));
    QVERIFY(b.save(path("formula.xls")));

    const Xls::Sheet sheet = read(path("formula.xls"));
    // The first used row becomes the headings even when it holds a number, so the result of row 0
    // is found here and not among the rows.
    QCOMPARE(sheet.headings, QStringList({"44001900111"}));
    QCOMPARE(sheet.rows, QList<QStringList>({{"00001234发票"}, {"TRUE"}, {"#DIV/0!"}, {""}, {"end"}}));
}

void XlsReaderTest::labelsAndBooleans()
{
    BiffBuilder b;
    putRecord(b.sheet, Label, BiffBuilder::cell(0, 0, 0) + BiffBuilder::unicodeString("报销人", true));
    // Stored with one byte per character, é is the single byte E9. It must be read as Latin-1,
    // since that byte alone is not valid UTF-8.
    putRecord(b.sheet, Label, BiffBuilder::cell(0, 1, 0) + BiffBuilder::unicodeString("caf\u00e9", false));
    // BOOLERR holds a value byte and then a flag that tells an error from a boolean: 00 00 is
    // FALSE, and 2A 01 is error 2A, shown as #N/A.
    putRecord(b.sheet, BoolErr, BiffBuilder::cell(1, 0, 0) + QByteArray::fromHex("0000"));
    putRecord(b.sheet, BoolErr, BiffBuilder::cell(1, 1, 0) + QByteArray::fromHex("2A01"));
    QVERIFY(b.save(path("labels.xls")));

    const Xls::Sheet sheet = read(path("labels.xls"));
    QCOMPARE(sheet.headings, QStringList({"报销人", "café"}));
    QCOMPARE(sheet.rows, QList<QStringList>({{"FALSE", "#N/A"}}));
}

void XlsReaderTest::datesByCellFormat_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("dateMode1904");
    QTest::addColumn<QString>("text");
    // An empty code means that no FORMAT record is written, so the reader must know these built-in
    // formats by their number alone.
    QTest::newRow("built-in m/d/yy") << 14 << "" << 43564.0 << false << "2019-04-09";
    QTest::newRow("built-in date and time") << 22 << "" << 43564.5 << false << "2019-04-09 12:00:00";
    QTest::newRow("built-in number is no date") << 2 << "" << 43564.0 << false << "43564";
    QTest::newRow("CJK built-in") << 57 << "" << 43564.0 << false << "2019-04-09";
    QTest::newRow("custom yyyy-mm-dd") << 164 << "yyyy\\-mm\\-dd" << 43564.0 << false << "2019-04-09";
    QTest::newRow("custom chinese") << 165 << "yyyy\"年\"m\"月\"d\"日\"" << 43564.0 << false << "2019-04-09";
    // 3723 seconds are 01:02:03. The added 1e-9 of a day is about 0.09 milliseconds, which must
    // disappear in the rounding and not show up as a fraction.
    QTest::newRow("custom time rounds to the second")
        << 166 << "[$-804]yyyy/m/d h:mm:ss" << 43564.0 + (3600.0 + 2 * 60 + 3) / 86400 + 1e-9 << false
        << "2019-04-09 01:02:03";
    // The y and d stand inside quotes and must not make this a date. The result is "5", not "5.00
    // yd", because number formats decide only whether a value is a date.
    QTest::newRow("quoted letters are no date") << 167 << "0.00\" yd\"" << 5.0 << false << "5";
    // The d of [Red] is no day either: text in square brackets has to be skipped when looking for
    // date letters.
    QTest::newRow("colour and general") << 168 << "[Red]General" << 5.0 << false << "5";
    // The 1904 system starts 1462 days later, so the same day is 43564 - 1462 = 42102.
    QTest::newRow("1904 date system") << 14 << "" << 42102.0 << true << "2019-04-09";
    // The 1900 system counts a 29 February 1900 that never existed, as day 60. Counting from 30
    // December 1899 is right after that day but would make day 1 the 31st of December, so earlier
    // values need one day more.
    QTest::newRow("before March 1900") << 14 << "" << 1.0 << false << "1900-01-01";
}

void XlsReaderTest::datesByCellFormat()
{
    QFETCH(int, format);
    QFETCH(QString, code);
    QFETCH(double, value);
    QFETCH(bool, dateMode1904);
    QFETCH(QString, text);
    BiffBuilder b;
    if (dateMode1904) {
        QByteArray mode;
        put16(mode, 1);
        putRecord(b.globals, DateMode, mode);
    }
    if (!code.isEmpty()) {
        QByteArray f;
        put16(f, quint16(format));
        putRecord(b.globals, Format, f + BiffBuilder::unicodeString(code, true));
    }
    // The format sits in the third XF, and the number cell below refers to it by index 2. A reader
    // that took the index for a format number, or was off by one, would show the bare number.
    b.addXfs({0, 0, format});
    putRecord(b.sheet, Label, BiffBuilder::cell(0, 0, 0) + BiffBuilder::unicodeString("h", false));
    QByteArray number = BiffBuilder::cell(1, 0, 2);
    putDouble(number, value);
    putRecord(b.sheet, Number, number);
    QVERIFY(b.save(path("date.xls")));

    const Xls::Sheet sheet = read(path("date.xls"));
    // value() gives an empty string when the read failed, so the test reports a mismatch where an
    // index would run out of range.
    QCOMPARE(sheet.rows.value(0).value(0), text);
}

void XlsReaderTest::sharedStringsAcrossContinue()
{
    // A compressed string split into a CONTINUE that goes on in two-byte
    // characters, followed by a rich-text string with phonetic data.
    BiffBuilder b;
    QByteArray sst;
    put32(sst, 3);
    put32(sst, 2);
    QByteArray first = BiffBuilder::unicodeString(QStringLiteral("abcdef"), false);
    // The header still promises six characters, but only three are in this record; the reader must
    // carry the remaining count over to the CONTINUE.
    sst.append(first.left(3 + 3));  // header and "abc"
    putRecord(b.globals, Sst, sst);
    // This flag byte switches the rest of the string to two-byte characters. The "def" of the
    // first string is never written: "d发票" takes its place, which gives "abcd发票".
    QByteArray cont(1, '\1');
    for (QChar c : QStringLiteral("d发票"))
        put16(cont, c.unicode());
    // String 2: rich text (1 run) with 6 bytes of phonetic data.
    put16(cont, 2);
    // Flag 08 announces formatting runs and 04 phonetic data. Bit 0 is clear, so "xy" is stored
    // with one byte per character although the string before it ended in two-byte ones.
    cont.append(char(0x0C));
    put16(cont, 1);
    put32(cont, 6);
    cont.append("xy");
    // One run of 4 bytes and 6 phonetic bytes follow the characters. They are no part of the text,
    // and the reader must step over all ten of them.
    cont.append(QByteArray(4 + 6, '\x7f'));
    putRecord(b.globals, Continue, cont);
    QByteArray c0 = BiffBuilder::cell(0, 0, 0);
    put32(c0, 0);
    putRecord(b.sheet, LabelSst, c0);
    QByteArray c1 = BiffBuilder::cell(0, 1, 0);
    put32(c1, 1);
    putRecord(b.sheet, LabelSst, c1);
    QVERIFY(b.save(path("sst.xls")));

    const Xls::Sheet sheet = read(path("sst.xls"));
    QCOMPARE(sheet.headings, QStringList({"abcd发票", "xy"}));
}

void XlsReaderTest::refusedFiles_data()
{
    // The kind selects what refusedFiles() writes and also names the file. The message is a
    // fragment to look for; an empty one accepts any error text, as every string contains the
    // empty string.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << "missing"
                                  << "";
    QTest::newRow("garbage") << "garbage"
                             << "不是Excel工作簿";
    QTest::newRow("truncated") << "truncated"
                               << "";
    QTest::newRow("no Workbook stream") << "nostream"
                                        << "没有工作簿数据流";
    QTest::newRow("Excel 95 Book stream") << "book"
                                          << "Excel 5.0/95";
    QTest::newRow("BIFF5 in a Workbook stream") << "biff5"
                                                << "Excel 5.0/95";
    QTest::newRow("cut inside the sheet") << "cutsheet"
                                          << "不完整或已损坏";
}

void XlsReaderTest::refusedFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const QString file = path(kind + ".xls");
    // Makes "missing" really missing: that kind matches no branch below, so nothing creates the
    // file again.
    QFile::remove(file);
    auto writeBytes = [&](const QByteArray& bytes) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // Writes a valid OLE container with one stream of the given name, so that the refusal comes
    // from the stream and not from the container. The stream must be closed before the container,
    // whose closing completes the file.
    auto oleWithStream = [&](const char* name, const QByteArray& data) {
        gsf_init();
        GsfOutput* out = gsf_output_stdio_new(file.toLocal8Bit().constData(), nullptr);
        GsfOutfile* ole = gsf_outfile_msole_new(out);
        GsfOutput* child = gsf_outfile_new_child(ole, name, FALSE);
        gsf_output_write(child, data.size(), reinterpret_cast<const guint8*>(data.constData()));
        gsf_output_close(child);
        g_object_unref(child);
        gsf_output_close(GSF_OUTPUT(ole));
        g_object_unref(ole);
        g_object_unref(out);
    };
    Xls::WorkbookWriter writer;
    for (int i = 0; i < 2000; ++i)
        writer.appendRow({QStringLiteral("text %1").arg(i), qint64(i)});
    QCOMPARE(writer.save(path("whole.xls")), QString());
    QFile whole(path("whole.xls"));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QByteArray wholeBytes = whole.readAll();

    if (kind == "garbage") {
        writeBytes(QByteArray("发票代码,发票号码\r\n1,2\r\n").repeated(100));
    } else if (kind == "truncated") {
        writeBytes(wholeBytes.left(wholeBytes.size() / 2));
    } else if (kind == "nostream") {
        oleWithStream("Other", QByteArray(5000, 'x'));
    } else if (kind == "book") {
        oleWithStream("Book", QByteArray(5000, 'x'));
    } else if (kind == "biff5") {
        BiffBuilder b;
        QVERIFY(b.save(file, "Sheet1", 0x0500));
    } else if (kind == "cutsheet") {
        BiffBuilder b;
        putRecord(b.sheet, Label, BiffBuilder::cell(0, 0, 0) + BiffBuilder::unicodeString("h", false));
        // The LABEL header still states the full length, but three bytes of its body are gone, so
        // the record no longer matches its own length.
        b.sheet.chop(3);
        QVERIFY(b.save(file));
    }

    Xls::Sheet sheet;
    QString error;
    try {
        // The sheet is assigned only when the read returns, so after an exception it is still the
        // empty one declared above.
        sheet = Xls::readWorkbook(file).first();
    } catch (const Xls::XlsError& thrown) {
        error = thrown.message();
    }
    QVERIFY2(!error.isEmpty(), qPrintable(kind));
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY(sheet.headings.isEmpty() && sheet.rows.isEmpty());
}

void XlsReaderTest::farCellsAreHeldSparsely()
{
    BiffBuilder b;
    putRecord(b.sheet, Label, BiffBuilder::cell(0, 0, 0) + BiffBuilder::unicodeString("first", false));
    // Row 65535 and column 255 are the last ones the format has. Two small records thus span 65536
    // * 256, nearly 16.8 million cells, which is why the gap must not be held cell by cell.
    putRecord(b.sheet, Label, BiffBuilder::cell(65535, 255, 0) + BiffBuilder::unicodeString("last", false));
    QVERIFY(b.save(path("far.xls")));
    QVERIFY(QFileInfo(path("far.xls")).size() < 10000);

    const Xls::Sheet sheet = Xls::readWorkbook(path("far.xls")).first();
    QCOMPARE(sheet.headings.size(), 256);
    QCOMPARE(sheet.headings.first(), QStringLiteral("first"));
    QCOMPARE(sheet.rows.size(), 65535);
    // A row with no cells still comes back as wide as the used range, with 256 empty texts, so
    // callers can index any column.
    QCOMPARE(sheet.rows[1000], QStringList(256));
    QCOMPARE(sheet.rows.last().size(), 256);
    QCOMPARE(sheet.rows.last().last(), QStringLiteral("last"));
    QCOMPARE(sheet.rows.last().first(), QString());
}

void XlsReaderTest::cellBeyondTheLastColumnIsDamage_data()
{
    QTest::addColumn<QByteArray>("record");
    QByteArray label;
    // Holds a whole record with its header, because the test appends these bytes to the sheet as
    // they are.
    putRecord(label, Label, BiffBuilder::cell(0, 65535, 0) + BiffBuilder::unicodeString("x", false));
    QTest::newRow("LABEL at column 65535") << label;
    QByteArray number = BiffBuilder::cell(3, 256, 0);
    putDouble(number, 1.0);
    QByteArray numberRecord;
    putRecord(numberRecord, Number, number);
    QTest::newRow("NUMBER at column 256") << numberRecord;
    // MULRK from column 254 over three cells: the third lands on column 256.
    QByteArray mul = BiffBuilder::cell(1, 254, 0).left(4);
    for (int i = 0; i < 3; ++i) {
        put16(mul, 0);
        put32(mul, (quint32(i) << 2) | 0x2);
    }
    // The last column agrees with the three values, so the record is consistent in itself and only
    // the column range can be the reason for refusing it.
    put16(mul, 256);
    QByteArray mulRecord;
    putRecord(mulRecord, MulRk, mul);
    QTest::newRow("MULRK running past column 255") << mulRecord;
}

void XlsReaderTest::cellBeyondTheLastColumnIsDamage()
{
    QFETCH(QByteArray, record);
    BiffBuilder b;
    putRecord(b.sheet, Label, BiffBuilder::cell(0, 0, 0) + BiffBuilder::unicodeString("h", false));
    b.sheet.append(record);
    QVERIFY(b.save(path("column.xls")));
    try {
        Xls::readWorkbook(path("column.xls")).first();
        // Reached only when the read succeeded. The message checked below is the one for damage,
        // so a refusal for some other reason fails too.
        QFAIL("read a cell beyond the last column");
    } catch (const Xls::XlsError& error) {
        QVERIFY2(error.message().contains(QStringLiteral("已损坏")), qPrintable(error.message()));
    }
}

void XlsReaderTest::largerThanTheLimits_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rowLimit");
    QTest::addColumn<int>("cellLimit");
    QTest::addColumn<int>("stringLimit");
    QTest::addColumn<QString>("message");
    // Limits are inclusive: 10 rows of 5 cells are exactly 50. The heading row counts, so 11 rows
    // exceed a limit of 10 even though only 10 of them are data.
    QTest::newRow("within both limits") << 10 << 5 << 10 << 50 << 3 << "";
    QTest::newRow("one row too many") << 11 << 5 << 10 << 1000 << 3 << "超过可读取的10行";
    QTest::newRow("one cell too many") << 10 << 5 << 100 << 49 << 3 << "最多可读取49个单元格";
    // One value per row, but the used range is 200 columns wide.
    QTest::newRow("rows as wide as the used range") << 10 << -200 << 100 << 1000 << 3 << "最多可读取1000个单元格";
    // Texts are counted on their own, however many cells the sheets may hold.
    QTest::newRow("three shared texts") << 0 << 0 << 100 << 2 << 3 << "";
    // Zero rows makes the test write three shared texts and no cells. Two allowed texts are then
    // too few, while in the row above three are enough beside a cell limit of 2.
    QTest::newRow("more shared texts than allowed") << 0 << 0 << 100 << 1000 << 2 << "共用文本超过2条";
}

void XlsReaderTest::largerThanTheLimits()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, rowLimit);
    QFETCH(int, cellLimit);
    QFETCH(int, stringLimit);
    QFETCH(QString, message);
    BiffBuilder b;
    if (rows == 0) {
        QByteArray sst;
        put32(sst, 3);
        put32(sst, 3);
        for (const char* text : {"a", "b", "c"})
            sst.append(BiffBuilder::unicodeString(QString::fromLatin1(text), false));
        putRecord(b.globals, Sst, sst);
    }
    for (int r = 0; r < rows; ++r) {
        // A negative column count asks for one number per row, with the first row's in the last
        // column. For -200 that is column 199, so 10 values span 10 * 200 = 2000 cells and break
        // the limit of 1000.
        const QList<int> cols =
            columns > 0 ? QList<int>({0, 1, 2, 3, 4}).mid(0, columns) : QList<int>({r == 0 ? -columns - 1 : 0});
        for (int c : cols) {
            QByteArray number = BiffBuilder::cell(r, c, 0);
            putDouble(number, r * 10 + c);
            putRecord(b.sheet, Number, number);
        }
    }
    QVERIFY(b.save(path("limits.xls")));
    try {
        // The braces fill the first two members in order, rows and then cells; the limit for texts
        // is set by name.
        Xls::ReadLimits limits {rowLimit, cellLimit};
        limits.sharedStrings = stringLimit;
        const Xls::Sheet sheet = Xls::readWorkbook(path("limits.xls"), limits).first();
        QVERIFY2(message.isEmpty(), "read beyond the limits");
        // The first row went to the headings. With no rows at all the count would be -1, hence the
        // lower bound of 0.
        QCOMPARE(sheet.rows.size(), qsizetype(std::max(rows - 1, 0)));
    } catch (const Xls::XlsError& error) {
        QVERIFY2(!message.isEmpty() && error.message().contains(message), qPrintable(error.message()));
    }
}

namespace {

// One sheet's worth of rows and one more, laid out as the export lays them:
// two headings, then a six-digit text and a number per row, the sheet after a
// full one headed again. The writer refuses it (false, and no file) when it
// grows past the limits.
bool writeTwoSheets(const QString& file, const Xls::ReadLimits& limits, QString* error)
{
    Xls::WorkbookWriter writer(QString(), limits);
    const QList<Cell> headings {QStringLiteral("a"), QStringLiteral("b")};
    bool written = true;
    for (int i = 0; written && i < Xls::MaxRowsPerSheet; ++i) {
        // True for i = 0 and i = 65535. The first sheet gets its headings and 65535 rows, which
        // fills it exactly; the second gets its headings and the one row left over.
        if (i % (Xls::MaxRowsPerSheet - 1) == 0) {
            writer.beginSheet(QStringLiteral("Sheet%1").arg(i == 0 ? 1 : 2));
            written = writer.appendRow(headings);
        }
        written = written && writer.appendRow({QStringLiteral("%1").arg(i, 6, 10, QChar('0')), qint64(i)});
    }
    *error = writer.save(file);
    // save() is called even after a refused row, because that is where the reason for the refusal
    // comes from.
    return written && error->isEmpty();
}

}  // namespace

void XlsReaderTest::writerAndReaderAgreeOnTheLimits_data()
{
    QTest::addColumn<ReadLimit>("limit");
    QTest::addColumn<qint64>("needed");
    QTest::addColumn<QString>("message");
    // 65,536 rows of two cells and two heading rows; the headings' texts are
    // shared within each sheet; six characters a row and the four headings.
    QTest::newRow("cells") << &Xls::ReadLimits::cells << qint64(65538 * 2) << "个单元格";
    // 65540 texts: one per row, and two headings counted once in each of the two sheets.
    QTest::newRow("shared texts") << &Xls::ReadLimits::sharedStrings << qint64(65536 + 4) << "共用文本";
    QTest::newRow("their characters") << &Xls::ReadLimits::sharedStringCharacters << qint64(65536 * 6 + 4) << "个字符";
}

void XlsReaderTest::writerAndReaderAgreeOnTheLimits()
{
    QFETCH(ReadLimit, limit);
    QFETCH(qint64, needed);
    QFETCH(QString, message);
    Xls::ReadLimits limits;
    // Sets just the limit under test, to exactly what the workbook needs; the others keep their
    // defaults, so no other limit is being tested.
    limits.*limit = needed;
    const QString file = path("limits-%1.xls").arg(needed);
    QString error;
    QVERIFY2(writeTwoSheets(file, limits, &error), qPrintable(error));

    // Read as the import reads it: every row of both sheets.
    Xls::SheetRowSource workbook(file, limits);
    QCOMPARE(workbook.sheets().size(), 2);
    int rows = 0;
    QString last;
    for (int sheet = 0; sheet < 2; ++sheet)
        workbook.readRows(sheet, [&](int, const QStringList& cells) { ++rows, last = cells.join(u','); });
    // The heading rows are not handed to the callback; with them the count would be 65538. The
    // last row seen is the single one on the second sheet, which shows that both sheets were read
    // in order.
    QCOMPARE(rows, Xls::MaxRowsPerSheet);
    QCOMPARE(last, QStringLiteral("065535,65535"));

    // One less: the reader refuses the workbook, and the writer refuses to write it.
    limits.*limit = needed - 1;
    // The refusal comes from the constructor, before a single row is asked for.
    QVERIFY_THROWS_EXCEPTION(Xls::XlsError, Xls::SheetRowSource(file, limits));
    const QString refused = path("refused.xls");
    QVERIFY(!writeTwoSheets(refused, limits, &error));
    QVERIFY2(error.contains(message) && error.contains(QString::number(needed - 1)), qPrintable(error));
    QVERIFY(!QFile::exists(refused));
}

void XlsReaderTest::stagedTemplateHasTheHeadings()
{
    // Without the variable the path becomes "/模板.xls", and the check below fails and prints it.
    const QString file = qEnvironmentVariable("FPHX_STAGE_DIR") + QStringLiteral("/模板.xls");
    QVERIFY2(QFile::exists(file), qPrintable(file));
    const Xls::Sheet sheet = read(file);
    // Order counts as well as wording. A template that cannot be read gives no headings and fails
    // here.
    QCOMPARE(sheet.headings, ReimbursementColumns::titles());
    QVERIFY(sheet.rows.isEmpty());
}

// Runs without a window system. The include after it brings in the generated meta-object code,
// which a Q_OBJECT class declared in a .cpp file needs to link.
QTEST_GUILESS_MAIN(XlsReaderTest)
#include "xls_reader_test.moc"
