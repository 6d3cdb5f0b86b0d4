#include "invoice/InvoiceDate.h"
#include "invoice/InvoiceKey.h"
#include "tests/support/InvoiceKeyCases.h"

#include <QTest>

// The one key rule, as written anywhere, and 开票日期 as stored.
class TestInvoiceKey : public QObject {
    Q_OBJECT
private slots:
    void enteredKeys_data();
    void enteredKeys();
    void workbookKeys_data();
    void workbookKeys();
    void invoiceDates_data();
    void invoiceDates();
};

void TestInvoiceKey::enteredKeys_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("storedCode");
    QTest::addColumn<QString>("storedNumber");
    QTest::addColumn<QString>("refusalNames");
    for (const InvoiceKeyCase& c : InvoiceKeyCases())
        QTest::newRow(c.name) << c.code << c.number << c.storedCode << c.storedNumber << c.refusalNames;
    // Short numbers are a workbook's lost zeros, never a scan's.
    QTest::newRow("7-digit number") << "044031800111"
                                    << "1234567" << QString() << QString() << "发票号码“1234567”";
    QTest::newRow("11-digit code") << "44031800111"
                                   << "12345678"
                                   << "44031800111"
                                   << "12345678" << QString();
}

void TestInvoiceKey::enteredKeys()
{
    QFETCH(QString, code);
    QFETCH(QString, number);
    QFETCH(QString, storedNumber);
    QFETCH(QString, refusalNames);
    const KeyCheck check = CheckInvoiceKey(code, number);
    if (storedNumber.isEmpty()) {
        QVERIFY(!check.key);
        QVERIFY2(check.problem.contains(refusalNames), qPrintable(check.problem));
        // The refusal names its column first; the field refused is the same one.
        QCOMPARE(check.failed, refusalNames.startsWith(QStringLiteral("发票代码")) ? KeyField::Code : KeyField::Number);
        return;
    }
    QVERIFY2(check.key, qPrintable(check.problem));
    QCOMPARE(check.failed, KeyField::None);
    QTEST(check.key->code, "storedCode");
    QCOMPARE(check.key->number, storedNumber);
}

void TestInvoiceKey::workbookKeys_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("storedNumber");
    QTest::addColumn<QString>("refusalNames");
    QTest::newRow("short number padded") << "044031800111"
                                         << "1234"
                                         << "00001234" << QString();
    QTest::newRow("padded after the blanks go") << "044031800111"
                                                << " 1234 "
                                                << "00001234" << QString();
    QTest::newRow("empty number") << "044031800111"
                                  << "" << QString() << "发票号码为空";
    QTest::newRow("number cell lost its last digits") << ""
                                                      << "24442000000012300000" << QString() << "只剩前 15 位数字";
    QTest::newRow("code cell lost its leading zero") << "44031800111"
                                                     << "12345678" << QString() << "开头的 0 已丢失";
    QTest::newRow("9 digits of a 10-digit code") << "440318001"
                                                 << "12345678" << QString() << "开头的 0 已丢失";
}

void TestInvoiceKey::workbookKeys()
{
    QFETCH(QString, code);
    QFETCH(QString, number);
    QFETCH(QString, storedNumber);
    QFETCH(QString, refusalNames);
    const KeyCheck check = CheckInvoiceKey(code, number, KeySource::Workbook);
    if (storedNumber.isEmpty()) {
        QVERIFY(!check.key);
        QVERIFY2(check.problem.contains(refusalNames), qPrintable(check.problem));
        return;
    }
    QVERIFY2(check.key, qPrintable(check.problem));
    QCOMPARE(check.key->number, storedNumber);
}

void TestInvoiceKey::invoiceDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::newRow("eight digits") << "20190401"
                                  << "20190401";
    QTest::newRow("date cell") << "2019-04-01"
                               << "20190401";
    QTest::newRow("date and time cell") << "2019-04-01 10:00:00"
                                        << "20190401";
    QTest::newRow("slashes") << "2019/04/09"
                             << "20190409";
    QTest::newRow("slashes, single digits") << "2019/4/9"
                                            << "20190409";
    QTest::newRow("no such day") << "2019/02/30"
                                 << "2019/02/30";
    QTest::newRow("mixed separators keep the old rule") << "2019-04/09"
                                                        << "201904/09";
    QTest::newRow("other text loses its dashes") << "二〇一九-四月"
                                                 << "二〇一九四月";
    QTest::newRow("empty") << ""
                           << "";
}

void TestInvoiceKey::invoiceDates()
{
    QFETCH(QString, text);
    QTEST(StoredInvoiceDate(text), "stored");
}

QTEST_GUILESS_MAIN(TestInvoiceKey)
#include "tst_invoicekey.moc"
