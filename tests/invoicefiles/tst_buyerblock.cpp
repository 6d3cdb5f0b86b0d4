#include "invoicefiles/BuyerBlock.h"
#include "invoicefiles/OfdPackage.h"
#include "invoicefiles/OfdPageText.h"

#include <QFile>

#include <QTest>

// The buyer found by where an invoice page's text stands, on the layouts
// issuers print, each drawn here a character at a time as a PDF's text
// layer or an OFD's text objects give it.
class TestBuyerBlock : public QObject {
    Q_OBJECT
private slots:
    void buyerOfTheLayout_data();
    void buyerOfTheLayout();
    void buyerOnARealOfdPage_data();
    void buyerOnARealOfdPage();
};

namespace {

constexpr double Size = 4;

// Text written across from (x, y), a character every `pitch`.
QList<PageText> across(double x, double y, const QString& text, double pitch = Size)
{
    QList<PageText> texts;
    for (qsizetype i = 0; i < text.size(); ++i)
        texts.append({text.mid(i, 1), QRectF(x + double(i) * pitch, y, Size, Size)});
    return texts;
}

// Text written down a column from (x, y), a character every `pitch`.
QList<PageText> down(double x, double y, const QString& text, double pitch)
{
    QList<PageText> texts;
    for (qsizetype i = 0; i < text.size(); ++i)
        texts.append({text.mid(i, 1), QRectF(x, y + double(i) * pitch, Size, Size)});
    return texts;
}

const QString Buyer = QStringLiteral("杭州云帆科技有限公司");
const QString BuyerNumber = QStringLiteral("91330100773901234K");
const QString Seller = QStringLiteral("财天下科技有限公司");
const QString SellerNumber = QStringLiteral("91500102563638729E");

// The fully digital invoice's header table: 购买方信息 down a column on the
// left, 销售方信息 on the right, the fields on the label's lines.
QList<PageText> digitalHeader(const QString& buyer, const QString& number)
{
    QList<PageText> page = across(80, 10, QStringLiteral("电子发票（普通发票）"), 8);
    page += down(5, 40, QStringLiteral("购买方信息"), 7);
    page += down(105, 40, QStringLiteral("销售方信息"), 7);
    for (const auto& [x, name, id] : {std::tuple {12.0, buyer, number}, std::tuple {112.0, Seller, SellerNumber}}) {
        page += across(x, 44, QStringLiteral("名称：") + name);
        page += across(x, 60, QStringLiteral("统一社会信用代码/纳税人识别号："), 2.5);
        page += across(x + 40, 59.5, id, 2);
    }
    page += across(12, 80, QStringLiteral("项目名称"));
    return page;
}

// The older VAT invoice: 购/买/方 spaced down the left of four field rows,
// 密/码/区 with its cipher to their right, the seller's block below the goods.
QList<PageText> olderLayout(const QString& buyer, const QString& number)
{
    QList<PageText> page = across(60, 8, QStringLiteral("增值税电子普通发票"), 6);
    page += down(5, 32, QStringLiteral("购买方"), 7);
    page += across(12, 30, QStringLiteral("名      称："), 2);
    page += across(36, 30, buyer);
    page += across(12, 36, QStringLiteral("纳税人识别号："));
    page += across(42, 36.3, number, 2);
    page += across(12, 42, QStringLiteral("地址、电话：北京市海淀区颐和园西路1号"));
    page += across(12, 48, QStringLiteral("开户行及账号：建设银行625555888900998711"));
    page += down(120, 32, QStringLiteral("密码区"), 7);
    page += across(127, 36, QStringLiteral("03*4<1+8>9-0/2/6*557<00>-91330100773901234<"), 2);
    page += across(20, 55, QStringLiteral("货物或应税劳务、服务名称"));
    page += down(5, 106, QStringLiteral("销售方"), 7);
    page += across(12, 104, QStringLiteral("名称：") + Seller);
    page += across(12, 110, QStringLiteral("纳税人识别号：") + SellerNumber);
    page += down(120, 106, QStringLiteral("备注"), 10);
    return page;
}

}  // namespace

void TestBuyerBlock::buyerOfTheLayout_data()
{
    QTest::addColumn<QList<PageText>>("page");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");

    QTest::newRow("数电票: labels down a column") << digitalHeader(Buyer, BuyerNumber) << Buyer << BuyerNumber;
    QTest::newRow("数电票: a person, the seller's number beside")
        << digitalHeader(QStringLiteral("个人"), QString()) << QStringLiteral("个人") << QString();
    QTest::newRow("数电票: a number of 16, no tax number's shape")
        << digitalHeader(Buyer, QStringLiteral("9133010077390123")) << Buyer << QString();
    QTest::newRow("older VAT: 购买方 left of four rows, cipher beside")
        << olderLayout(Buyer, BuyerNumber) << Buyer << BuyerNumber;
    QTest::newRow("older VAT: a number of 15")
        << olderLayout(Buyer, QStringLiteral("330100773901234")) << Buyer << QStringLiteral("330100773901234");

    QList<PageText> acrossHeadings = across(10, 10, QStringLiteral("购买方信息"));
    acrossHeadings += across(110, 10, QStringLiteral("销售方信息"));
    acrossHeadings += across(10, 18, QStringLiteral("名称：") + Buyer);
    acrossHeadings += across(110, 18, QStringLiteral("名称：") + Seller);
    acrossHeadings += across(10, 26, QStringLiteral("统一社会信用代码/纳税人识别号："), 2.5);
    acrossHeadings += across(110, 26, QStringLiteral("统一社会信用代码/纳税人识别号：") + SellerNumber, 2.5);
    QTest::newRow("headings across, no buyer's number") << acrossHeadings << Buyer << QString();

    QList<PageText> remark = across(10, 10, QStringLiteral("电子发票（普通发票）"), 8);
    remark += down(5, 100, QStringLiteral("备注"), 10);
    remark += across(12, 100, QStringLiteral("购买方地址：杭州市西湖区 纳税人识别号：") + BuyerNumber);
    QTest::newRow("购买方地址 in the remark: no buyer's block") << remark << QString() << QString();

    QList<PageText> kangxi = digitalHeader(Buyer, BuyerNumber);
    for (PageText& text : kangxi)
        text.text.replace(u'方', QChar(0x2F45));  // ⽅, as some fonts map it
    QTest::newRow("Kangxi radical forms") << kangxi << Buyer << BuyerNumber;

    QList<PageText> crowded;
    for (int row = 0; row < 200; ++row)
        crowded += across(0, row * Size, QStringLiteral("购").repeated(100));
    QTest::newRow("a page of 20,000 购, read within its bounds") << crowded << QString() << QString();
}

void TestBuyerBlock::buyerOfTheLayout()
{
    QFETCH(QList<PageText>, page);
    QFETCH(QString, name);
    QFETCH(QString, number);
    const FileBuyer buyer = BuyerOnPage(page);
    QCOMPARE(buyer.name, name);
    QCOMPARE(buyer.taxNumber, number);
}

void TestBuyerBlock::buyerOnARealOfdPage_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("parts");  // the page's content and its templates'
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    // Older VAT layout: 购/买/方 as three text objects down the left of the field rows.
    QTest::newRow("XBRL OFD of 2022, its page")
        << "vat-xbrl-only-99934328.ofd" << QStringList {"Doc_0/Pages/Page_0/Content.xml"}
        << "江苏中电创新环境科技有限公司"
        << "913202133140424571";
    // The labels in the template (购买方 one text object written down by DeltaY), the values on the page.
    QTest::newRow("OFD of 2020, its page and template")
        << "vat-e-invoice-2020.ofd" << QStringList {"Doc_0/Pages/Page_0/Content.xml", "Doc_0/Tpls/Tpl_0/Content.xml"}
        << "个人"
        << "";
}

void TestBuyerBlock::buyerOnARealOfdPage()
{
    QFETCH(QString, file);
    QFETCH(QStringList, parts);
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFile ofd(QStringLiteral(FPHX_INVOICE_FIXTURES "/") + file);
    QVERIFY(ofd.open(QIODevice::ReadOnly));
    OfdPackage package(ofd.readAll());
    const FileBuyer buyer = BuyerOnPage(OfdPageText(package, parts));
    QCOMPARE(buyer.name, name);
    QCOMPARE(buyer.taxNumber, number);
}

QTEST_MAIN(TestBuyerBlock)
#include "tst_buyerblock.moc"
