#include "invoice/CommaText.h"
#include "invoice/InvoicePayload.h"

#include <QTest>

class TestCommaText : public QObject {
    Q_OBJECT
private slots:
    void splitsLikeCommaText_data();
    void splitsLikeCommaText();
    void invoiceFieldsArePositionsTwoToSix_data();
    void invoiceFieldsArePositionsTwoToSix();
};

void TestCommaText::splitsLikeCommaText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("invoice payload with its line break")
        << QStringLiteral("01,10,044031800111,12345678,88.50,20190401,12345678901234567890,A1B2,\n")
        << QStringList {"01", "10", "044031800111", "12345678", "88.50", "20190401", "12345678901234567890", "A1B2"};
    QTest::newRow("trailing comma at the very end adds an empty field")
        << QStringLiteral("a,b,") << QStringList {"a", "b", ""};
    QTest::newRow("trailing comma then blanks adds nothing") << QStringLiteral("a,b, ") << QStringList {"a", "b"};
    QTest::newRow("consecutive commas give empty fields") << QStringLiteral("a,,b") << QStringList {"a", "", "b"};
    QTest::newRow("only commas") << QStringLiteral(",,") << QStringList {"", "", ""};
    QTest::newRow("a blank ends a field and shifts the rest")
        << QStringLiteral("01,10,0440 31800111,12345678") << QStringList {"01", "10", "0440", "31800111", "12345678"};
    QTest::newRow("blanks around a comma are skipped") << QStringLiteral("a , b") << QStringList {"a", "b"};
    QTest::newRow("a line break inside ends a field") << QStringLiteral("a\nb,c") << QStringList {"a", "b", "c"};
    QTest::newRow("CR LF line breaks") << QStringLiteral("a,b\r\n") << QStringList {"a", "b"};
    QTest::newRow("leading blanks and control characters skipped")
        << QStringLiteral(" \t\r\na,b") << QStringList {"a", "b"};
    QTest::newRow("quoted field keeps commas and blanks")
        << QStringLiteral("x,\"a, b c\",y") << QStringList {"x", "a, b c", "y"};
    QTest::newRow("doubled quote inside quotes is one quote")
        << QStringLiteral("\"say \"\"hi\"\"\",z") << QStringList {"say \"hi\"", "z"};
    QTest::newRow("unclosed quote takes the rest") << QStringLiteral("a,\"b,c d") << QStringList {"a", "b,c d"};
    QTest::newRow("empty quoted field") << QStringLiteral("\"\",a") << QStringList {"", "a"};
    QTest::newRow("text after a closing quote starts a new field")
        << QStringLiteral("\"ab\"cd,e") << QStringList {"ab", "cd", "e"};
    QTest::newRow("quote in the middle of a field is ordinary")
        << QStringLiteral("a\"b,c") << QStringList {"a\"b", "c"};
    QTest::newRow("non-ASCII characters are ordinary") << QStringLiteral("张三,李四") << QStringList {"张三", "李四"};
    QTest::newRow("empty text") << QString() << QStringList {};
    QTest::newRow("only a line break") << QStringLiteral("\n") << QStringList {};
    QTest::newRow("a NUL ends the text") << QStringLiteral("a,b") + QChar(0) + QStringLiteral(",c")
                                         << QStringList {"a", "b"};
}

void TestCommaText::splitsLikeCommaText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    QCOMPARE(SplitCommaText(text), fields);
}

void TestCommaText::invoiceFieldsArePositionsTwoToSix_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("isInvoice");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("checkCode");

    QTest::newRow("seven fields") << QStringList {"0", "1", "c", "n", "a", "d", "k"} << true << "c"
                                  << "n"
                                  << "k";
    QTest::newRow("eight fields") << QStringList {"0", "1", "c", "n", "a", "d", "k", "x"} << true << "c"
                                  << "n"
                                  << "k";
    QTest::newRow("six fields") << QStringList {"0", "1", "c", "n", "a", "d"} << false << ""
                                << ""
                                << "";
    QTest::newRow("none") << QStringList {} << false << ""
                          << ""
                          << "";
}

void TestCommaText::invoiceFieldsArePositionsTwoToSix()
{
    QFETCH(QStringList, fields);
    QFETCH(bool, isInvoice);
    const std::optional<InvoiceFields> invoice = InvoiceFieldsOf(fields);
    QCOMPARE(invoice.has_value(), isInvoice);
    if (invoice) {
        QTEST(invoice->code, "code");
        QTEST(invoice->number, "number");
        QTEST(invoice->checkCode, "checkCode");
        QCOMPARE(invoice->amount, fields[4]);
        QCOMPARE(invoice->date, fields[5]);
    }
}

QTEST_GUILESS_MAIN(TestCommaText)
#include "tst_commatext.moc"
