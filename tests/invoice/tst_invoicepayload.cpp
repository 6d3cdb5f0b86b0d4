/*
 * Feeds scanner payloads through SplitCommaText, InvoiceFieldsOf and ShapedInvoice in that order,
 * and compares only whether the last one returns a value with the flag of the data row. Qt Test
 * runs payloads() once per row, so a new case needs just a new row. A second test pins the text
 * for a previous reimbursement and shares no state with the first.
 */
#include "invoice/CommaText.h"
#include "invoice/InvoicePayload.h"
#include "store/InvoiceRecording.h"

#include <QTest>

// Whether a scanner payload looks like an invoice before anything is stored.
class TestInvoicePayload : public QObject {
    Q_OBJECT
private slots:
    void payloads_data();
    void payloads();
    void previousReimbursement();
};

void TestInvoicePayload::payloads_data()
{
    // QFETCH and QTEST in payloads() look both columns up by name, so a column renamed here must
    // be renamed there too.
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("invoice");
    QTest::newRow("VAT invoice") << "01,10,044031800111,12345678,88.50,20190401,12345678901234567890,A1B2," << true;
    QTest::newRow("10-digit code") << "01,04,4403180011,12345678,88.50,20190401,1" << true;
    QTest::newRow("11-digit code") << "01,04,44031800111,12345678,88.50,20190401,1" << true;
    // An empty code is accepted beside a 20-digit number, while the same gap beside 8 digits is
    // refused further down.
    QTest::newRow("fully digital, empty code") << "01,32,,24442000000012345678,112.00,20230215,,74AE" << true;
    QTest::newRow("railway ticket, 20 digits with a code")
        << "01,51,144001900111,24442000000012345678,20.00,20230215," << true;
    QTest::newRow("empty amount") << "01,10,044031800111,12345678,,20190401,1" << true;
    QTest::newRow("negative amount") << "01,10,044031800111,12345678,-88.50,20190401,1" << true;
    QTest::newRow("whole amount") << "01,10,044031800111,12345678,88,20190401,1" << true;
    QTest::newRow("empty code with 8 digits") << "01,10,,12345678,88.50,20190401,1" << false;
    QTest::newRow("empty number") << "01,10,044031800111,,88.50,20190401,1" << false;
    QTest::newRow("9-digit code") << "01,10,044031800,12345678,88.50,20190401,1" << false;
    QTest::newRow("13-digit code") << "01,10,0440318001112,12345678,88.50,20190401,1" << false;
    QTest::newRow("7-digit number") << "01,10,044031800111,1234567,88.50,20190401,1" << false;
    QTest::newRow("19-digit number") << "01,32,,2444200000001234567,112.00,20230215,,74AE" << false;
    QTest::newRow("letter in the number") << "01,10,044031800111,1234567a,88.50,20190401,1" << false;
    QTest::newRow("amount not a number") << "01,10,044031800111,12345678,abc,20190401,1" << false;
    QTest::newRow("amount with a comma inside quotes") << "01,10,044031800111,12345678,\"88,50\",20190401,1" << false;
    QTest::newRow("date of 6 digits") << "01,10,044031800111,12345678,88.50,190401,1" << false;
    QTest::newRow("date with dashes") << "01,10,044031800111,12345678,88.50,2019-04-01,1" << false;
    // The extra comma moves each field one place on: the code's place holds 10 and the number's
    // place 044031800111, 12 digits long.
    QTest::newRow("stray comma before the scan") << ",01,10,044031800111,12345678,88.50,20190401,1" << false;
    QTest::newRow("blank inside the code") << "01,10,0440318 00111,12345678,88.50,20190401,check" << false;
    QTest::newRow("full-width digits") << "01,10,０４４０３１８００１１１,12345678,88.50,20190401,1" << true;
}

void TestInvoicePayload::payloads()
{
    QFETCH(QString, payload);
    const std::optional<InvoiceFields> fields = InvoiceFieldsOf(SplitCommaText(payload));
    // Refused rows must pass this check too, as their refusal has to come from ShapedInvoice. A
    // failure returns here, before the dereference below.
    QVERIFY(fields);
    const std::optional<InvoiceFields> shaped = ShapedInvoice(*fields);
    QTEST(shaped.has_value(), "invoice");
}

void TestInvoicePayload::previousReimbursement()
{
    QCOMPARE(PreviousReimbursementText({QStringLiteral("2026-03-01 10:20:33"), QStringLiteral("张三")}),
        QStringLiteral("2026-03-01 10:20 张三"));
    // Without a name the text ends at the minutes, with no trailing blank.
    QCOMPARE(PreviousReimbursementText({QStringLiteral("2026-03-01 10:20:33"), QString()}),
        QStringLiteral("2026-03-01 10:20"));
}

QTEST_GUILESS_MAIN(TestInvoicePayload)
#include "tst_invoicepayload.moc"
