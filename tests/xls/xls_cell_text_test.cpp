/*
 * Pins the text made of numbers and dates, and which number formats count as dates. Each function
 * ending in _data fills a table, and QtTest runs its namesake once per row, comparing one call
 * into Xls::CellText with the exact result expected. Columns are fetched by name, so name and type
 * must match the QFETCH.
 */
#include "xls/CellText.h"

#include <QTest>

class XlsCellTextTest : public QObject {
    Q_OBJECT
private slots:
    void dateTextDropsFractions_data();
    void dateTextDropsFractions();
    void plainDecimal_data();
    void plainDecimal();
    void dateFormatCodes_data();
    void dateFormatCodes();
};

// Times are cut to whole seconds, never rounded into the next second or day.
void XlsCellTextTest::dateTextDropsFractions_data()
{
    QTest::addColumn<double>("serial");
    QTest::addColumn<QString>("text");
    const double lastDayOf2019 = 43830;  // 2019-12-31
    // A serial is days plus a fraction of a day. 86399.6 s is 23:59:59.6, which rounding would
    // turn into midnight of 2020-01-01.
    QTest::newRow(".600 before midnight") << lastDayOf2019 + 86399.6 / 86400 << "2019-12-31 23:59:59";
    QTest::newRow(".750 in the morning") << lastDayOf2019 + (9 * 3600 + 5 * 60 + 3.75) / 86400 << "2019-12-31 09:05:03";
    // 37230 / 86400 has no exact binary form, so the time worked back from it can land just under
    // the second; it must still read :30, not :29.
    QTest::newRow("whole second") << lastDayOf2019 + (10 * 3600 + 20 * 60 + 30) / 86400.0 << "2019-12-31 10:20:30";
    QTest::newRow("midnight") << lastDayOf2019 << "2019-12-31";
}

void XlsCellTextTest::dateTextDropsFractions()
{
    QFETCH(double, serial);
    QFETCH(QString, text);
    QCOMPARE(Xls::CellText::dateText(serial, false), text);
}

void XlsCellTextTest::plainDecimal_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("integer") << 1234.0 << "1234";
    QTest::newRow("invoice code past 32 bits") << 44001900111.0 << "44001900111";
    QTest::newRow("amount") << 123.45 << "123.45";
    // The double is 0.30000000000000004; at 15 significant digits its tail becomes zeros, which
    // are dropped.
    QTest::newRow("binary fraction noise") << 0.1 + 0.2 << "0.3";
    QTest::newRow("15 significant digits") << 1234.56789012345678 << "1234.56789012346";
    QTest::newRow("large, no exponent") << 1e20 << "100000000000000000000";
    QTest::newRow("small, no exponent") << 1.5e-7 << "0.00000015";
    QTest::newRow("negative") << -2.5 << "-2.5";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("rounding carries") << 9.9999999999999999 << "10";
}

void XlsCellTextTest::plainDecimal()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(Xls::CellText::plainDecimal(value), text);
}

void XlsCellTextTest::dateFormatCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("isDate");
    QTest::newRow("General") << "General" << false;
    QTest::newRow("two decimals") << "0.00" << false;
    QTest::newRow("scientific") << "0.00E+00" << false;
    QTest::newRow("currency with locale") << "[$¥-804]#,##0.00" << false;
    // Letters in quotes or after a backslash are literal text, so neither this d nor the m below
    // makes a date.
    QTest::newRow("quoted unit") << "0\" d\"" << false;
    QTest::newRow("escaped letter") << "0\\m" << false;
    QTest::newRow("date") << "YYYY-MM-DD" << true;
    QTest::newRow("date with locale") << "[$-804]yyyy\"年\"m\"月\"d\"日\"" << true;
    QTest::newRow("time") << "h:mm:ss AM/PM" << true;
    // [h] is an elapsed-time field, so brackets cannot all be skipped the way the locale [$-804]
    // is.
    QTest::newRow("elapsed hours") << "[h]:mm" << true;
    // The first section decides: 0 is no date, whatever follows the semicolon.
    QTest::newRow("date only in the negative section") << "0;yyyy" << false;
}

void XlsCellTextTest::dateFormatCodes()
{
    QFETCH(QString, code);
    QFETCH(bool, isDate);
    QCOMPARE(Xls::CellText::isDateFormatCode(code), isDate);
}

QTEST_GUILESS_MAIN(XlsCellTextTest)
#include "xls_cell_text_test.moc"
