#include "desk/ManualEntry.h"
#include "desk/ReimburserFile.h"
#include "tests/support/InvoiceKeyCases.h"

#include <QTest>

// The rules of manual entry and of a reimburser's name, as values.
class TestManualEntry : public QObject {
    Q_OBJECT
private slots:
    void submissionChecksInOrder_data();
    void submissionChecksInOrder();
    void keysThroughTheKeyRule_data();
    void keysThroughTheKeyRule();
    void typedCharacters_data();
    void typedCharacters();
    void dateIsEightDigits();
    void reimburserNameRule_data();
    void reimburserNameRule();
};

void TestManualEntry::submissionChecksInOrder_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("reimburser");
    QTest::addColumn<QString>("message");

    QTest::newRow("all empty: code first") << ""
                                           << ""
                                           << ""
                                           << "请输入发票代码！";
    QTest::newRow("9-digit code") << "044031800"
                                  << "12345678"
                                  << "张三"
                                  << "请输入正确的发票代码！";
    QTest::newRow("13-digit code") << "0440318001112"
                                   << "12345678"
                                   << "张三"
                                   << "请输入正确的发票代码！";
    QTest::newRow("bad code before empty number") << "123"
                                                  << ""
                                                  << ""
                                                  << "请输入正确的发票代码！";
    QTest::newRow("empty number") << "044031800111"
                                  << ""
                                  << "张三"
                                  << "请输入发票号码！";
    QTest::newRow("7-digit number") << "044031800111"
                                    << "1234567"
                                    << "张三"
                                    << "请输入正确的发票号码！";
    QTest::newRow("9-character number") << "044031800111"
                                        << "123456789"
                                        << "张三"
                                        << "请输入正确的发票号码！";
    QTest::newRow("no reimburser") << "044031800111"
                                   << "12345678"
                                   << ""
                                   << "请选择报销人！";
    QTest::newRow("10-digit code passes") << "0440318001"
                                          << "12345678"
                                          << "张三"
                                          << "";
    QTest::newRow("11-digit code passes") << "04403180011"
                                          << "12345678"
                                          << "张三"
                                          << "";
    QTest::newRow("12-digit code passes") << "044031800111"
                                          << "12345678"
                                          << "张三"
                                          << "";
    QTest::newRow("a blank reimburser passes") << "044031800111"
                                               << "12345678"
                                               << " "
                                               << "";
    QTest::newRow("fully digital: no code, 20 digits") << ""
                                                       << "24442000000012345678"
                                                       << "张三"
                                                       << "";
    QTest::newRow("code with 20 digits passes") << "144001900111"
                                                << "24442000000012345678"
                                                << "张三"
                                                << "";
    QTest::newRow("no code, 8 digits") << ""
                                       << "12345678"
                                       << "张三"
                                       << "请输入发票代码！";
    QTest::newRow("no code, 21 digits") << ""
                                        << "244420000000123456789"
                                        << "张三"
                                        << "请输入发票代码！";
    QTest::newRow("19-digit number") << "044031800111"
                                     << "2444200000001234567"
                                     << "张三"
                                     << "请输入正确的发票号码！";
}

void TestManualEntry::submissionChecksInOrder()
{
    QFETCH(QString, code);
    QFETCH(QString, number);
    QFETCH(QString, reimburser);
    QTEST(ManualEntry::CheckSubmission(code, number, reimburser), "message");
}

void TestManualEntry::keysThroughTheKeyRule_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("accepted");
    for (const InvoiceKeyCase& c : InvoiceKeyCases())
        QTest::newRow(c.name) << c.code << c.number << !c.storedNumber.isEmpty();
}

// A key pasted in passes as the key rule takes it, and never otherwise.
void TestManualEntry::keysThroughTheKeyRule()
{
    QFETCH(QString, code);
    QFETCH(QString, number);
    QFETCH(bool, accepted);
    const QString refusal = ManualEntry::CheckSubmission(code, number, QStringLiteral("张三"));
    QVERIFY2(refusal.isEmpty() == accepted, qPrintable(refusal));
}

void TestManualEntry::typedCharacters_data()
{
    QTest::addColumn<QChar>("character");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("0") << QChar(u'0') << true;
    QTest::newRow("9") << QChar(u'9') << true;
    QTest::newRow("backspace") << QChar(8) << true;
    QTest::newRow("letter") << QChar(u'a') << false;
    QTest::newRow("full stop") << QChar(u'.') << false;
    QTest::newRow("blank") << QChar(u' ') << false;
    QTest::newRow("full-width digit") << QChar(0xFF11) << false;
}

void TestManualEntry::typedCharacters()
{
    QFETCH(QChar, character);
    QTEST(ManualEntry::AcceptsTypedCharacter(character), "accepted");
}

void TestManualEntry::dateIsEightDigits()
{
    QCOMPARE(ManualEntry::InvoiceDateText(QDate(2019, 4, 1)), QStringLiteral("20190401"));
    QCOMPARE(ManualEntry::InvoiceDateText(QDate(2020, 12, 31)), QStringLiteral("20201231"));
}

void TestManualEntry::reimburserNameRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << ""
                           << "请输入报销人！";
    QTest::newRow("4 Chinese characters") << "欧阳小明"
                                          << "";
    QTest::newRow("5 Chinese characters") << "欧阳小明明"
                                          << "最长输入8个字符！";
    QTest::newRow("8 ASCII letters") << "abcdefgh"
                                     << "";
    QTest::newRow("9 ASCII letters") << "abcdefghi"
                                     << "最长输入8个字符！";
    QTest::newRow("blanks") << "   "
                            << "";
    QTest::newRow("3 Chinese and 2 ASCII") << "王小明ab"
                                           << "";
    QTest::newRow("3 Chinese and 3 ASCII") << "王小明abc"
                                           << "最长输入8个字符！";
}

void TestManualEntry::reimburserNameRule()
{
    QFETCH(QString, name);
    QTEST(CheckReimburserName(name), "message");
}

QTEST_GUILESS_MAIN(TestManualEntry)
#include "tst_manualentry.moc"
