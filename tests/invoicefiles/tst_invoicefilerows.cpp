/*
 * Runs invoice files through ReadInvoiceFile and RecordInvoiceFile and compares the outcome text,
 * the log line and the row stored in 发票报销 with what is expected. The data functions write their
 * fixtures into one temporary folder, or point to real files, and hand only the path to the test.
 * An empty path means that the fixture could not be written. Each data row gets a program folder
 * and a store session of its own, so no invoice is left over from the row before. The last tests
 * go to OfdPackage directly, for its path rules and its limits on unpacked size.
 */
#include "invoicefiles/InvoiceFileReader.h"
#include "invoicefiles/OfdPackage.h"
#include "invoicefiles/SealSignature.h"
#include "store/StoreSession.h"
#include "tests/invoicefiles/InvoiceFileFixtures.h"
#include "tests/invoicefiles/OfdFixtures.h"
#include "tests/invoicefiles/SignedPdf.h"
#include "tests/support/EngineShell.h"
#include "tests/support/ProgramFolderFixture.h"

#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/evp.h>

using namespace InvoiceFileFixtures;
using namespace OfdFixtures;

// Each kind of invoice file comes to its outcome and, when it is recorded,
// to the row a scan of its code gives: OFDs of every layout, pictures of
// every format, and files made out to another company.
class TestInvoiceFileRows : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds private slots by name: initTestCase runs before the others, and a slot ending
    // in _data runs once before the test it is named after. Renaming one of a pair leaves the test
    // without its rows.
    void initTestCase();
    void fileGivesItsRow_data();
    void fileGivesItsRow();
    void sealedOrRealFileComesToItsOutcome_data();
    void sealedOrRealFileComesToItsOutcome();
    void ofdPathsStayInsideThePackage_data();
    void ofdPathsStayInsideThePackage();
    void aPartReadAgainCountsOnce();
    void aPartPastItsLimitIsNamed();

private:
    void addOfdRows();
    void addPictureRows();
    void addBuyerRows();
    void addHostileRows();
    QString path(const QString& name) const { return files_.filePath(name); }
    // Gives the path only when the file was written. On an empty path fileGivesItsRow skips the
    // row, while sealedOrRealFileComesToItsOutcome fails it.
    QString ofd(const QString& name, const Parts& parts) const
    {
        return writeOfd(path(name), parts) ? path(name) : QString();
    }
    // The format is passed on its own because the name's ending need not match it: photo.txt is
    // written as WebP.
    QString picture(const QString& name, const QImage& image, const char* format) const
    {
        return image.save(path(name), format) ? path(name) : QString();
    }
    // Writes a TIFF of codePage pages with the code on the last one; empty when it cannot be made.
    QString tiffOfPages(const QString& name, int codePage) const;

    // Shared by all tests and removed with the object. A data function writes all its files before
    // its first row runs, so two rows using one file name would both read the file written last.
    QTemporaryDir files_;
};

namespace {
// Signature.xml holds such digests in Base64; callers encode the raw bytes themselves.
QByteArray sm3(const QByteArray& bytes)
{
    return SealDigest(EVP_sm3(), bytes);
}

// Parts of the sealed OFD. They serve both to change the package and to spell the outcome, which
// ends with the name of the part that failed.
const QString SealSignatureXml = QStringLiteral("Doc_0/Signs/Sign_0/Signature.xml");
const QString SealedValue = QStringLiteral("Doc_0/Signs/Sign_0/SignedValue.dat");
const QString Recorded = QStringLiteral("报销成功");
// The row the real OFD's code gives: 发票代码, 发票号码, 开票金额, 开票日期, 校验码.
const QStringList RealOfdRow = {"050001700111", "12235358", "10000.00", "20200805", "16630282980991510014"};
// Amounts are written with two decimals, as the test formats the stored number: 88.5 is compared
// as "88.50".
const QStringList OlderRow = {"044031900111", "12345678", "88.50", "20190401", "12345678901234567890"};
// A 数电票 has neither 发票代码 nor 校验码, so the first and last fields are empty.
const QStringList DigitalRow = {"", "24442000000012345678", "1060.00", "20240315", ""};
// Name and number must match those passed to boughtBy, qrOnlyBoughtBy and the PDF rows, since the
// outcome repeats both.
const QString OtherCompany = QStringLiteral("购买方不是本公司：杭州云帆科技有限公司（91330100773901234K）");
}  // namespace

// A failure here keeps Qt Test from running the other tests, so a missing real OFD is reported
// once, with its path, and not as many failing rows.
void TestInvoiceFileRows::initTestCase()
{
    QVERIFY(files_.isValid());
    QVERIFY2(!realOfd().isEmpty(), qPrintable(realOfdPath()));
}

void TestInvoiceFileRows::fileGivesItsRow_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("outcome");  // the list's and the log's text
    QTest::addColumn<QStringList>("row");  // the stored row; empty when nothing is stored
    // The helpers add to the one table whose columns are declared above, so these must come first.
    addOfdRows();
    addPictureRows();
    addBuyerRows();
    addHostileRows();
}

void TestInvoiceFileRows::addOfdRows()
{
    const QString unreadable = QStringLiteral("文件无法读取");
    const QString mismatch = QStringLiteral("发票内容不一致");
    QTest::newRow("real OFD: its code") << realOfdPath() << Recorded << RealOfdRow;
    QTest::newRow("OFD, attachment only") << ofd("attached.ofd", attachmentOnly()) << Recorded << RealOfdRow;
    QTest::newRow("OFD, attachment of 2016")
        << ofd("attached2016.ofd", attachmentOnly("2016")) << Recorded << RealOfdRow;
    QTest::newRow("OFD, tags only") << ofd("tagged.ofd", tagsOnly()) << Recorded << RealOfdRow;
    QTest::newRow("数电票 OFD, tags only, number split")
        << ofd("digital.ofd", digitalTagsOnly()) << Recorded
        << QStringList {"", "24502000000012235358", "10600.00", "20200805", ""};
    // Only the attachment is changed, by one digit: the code still says 12235358 and the data
    // 12235359. Neither is taken over the other, and nothing is stored.
    QTest::newRow("OFD, code and data disagree on the number")
        << ofd("number.ofd", attachmentSaying("<fp:InvoiceNo>12235358<", "<fp:InvoiceNo>12235359<")) << mismatch
        << QStringList();
    // The number agrees here and only the day differs, 5 against 6 August, so the date has to be
    // compared by itself.
    QTest::newRow("OFD, code and data disagree on the date")
        << ofd("date.ofd", attachmentSaying("<fp:IssueDate>2020年08月05日", "<fp:IssueDate>2020年08月06日")) << mismatch
        << QStringList();
    QTest::newRow("OFD of another company")
        << ofd("other.ofd", boughtBy("杭州云帆科技有限公司", "91330100773901234K")) << OtherCompany << QStringList();
    // The number is the fixture's default, for the folder that fileGivesItsRow sets up without
    // naming a company.
    QTest::newRow("OFD of this company") << ofd("ours.ofd",
                                                boughtBy("本公司", ProgramFolderFixture::DefaultTaxNumber.toUtf8()))
                                         << Recorded << RealOfdRow;
    QTest::newRow("OFD that is no invoice")
        << ofd("document.ofd", noInvoice()) << QStringLiteral("不是发票") << QStringList();
    const QByteArray real = realOfd();
    // A ZIP keeps its central directory at the end, so the first half of the file has lost its
    // list of parts.
    QTest::newRow("damaged OFD") << (writeBytes(path("damaged.ofd"), real.left(real.size() / 2)) ? path("damaged.ofd")
                                                                                                 : QString())
                                 << unreadable << QStringList();
    QTest::newRow("OFD part unpacking past the limit")
        << ofd("bomb.ofd", partTooLarge()) << unreadable << QStringList();
    QTest::newRow("OFD nested too deep") << ofd("deep.ofd", nestedTooDeep()) << unreadable << QStringList();
}

// For codePage 5 this writes four blank PNGs and a fifth with the code, which ImageMagick then
// joins in the order of the arguments.
QString TestInvoiceFileRows::tiffOfPages(const QString& name, int codePage) const
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    QImage blank(600, 600, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QStringList pages;
    for (int page = 1; page <= codePage; ++page) {
        // The TIFF's name leads the page's name, as in five.tif-page1.png, so that the pages of
        // five.tif and six.tif do not overwrite each other.
        pages << path(QStringLiteral("%1-page%2.png").arg(name).arg(page));
        (page == codePage ? turned(printedCode(OlderPayload), 5) : blank).save(pages.last());
    }
    // The output path goes last, where convert expects it, and its .tif ending picks the format.
    // execute waits for the program and gives a value other than 0 also when it cannot start or
    // crashes.
    if (convert.isEmpty() || QProcess::execute(convert, pages << path(name)) != 0)
        return {};
    return path(name);
}

void TestInvoiceFileRows::addPictureRows()
{
    // Turned by 10 degrees, so the code does not lie square to the picture's edges; the four
    // formats below share this one image.
    const QImage photo = turned(printedCode(OlderPayload), 10);
    QTest::newRow("BMP photo") << picture("photo.bmp", photo, "BMP") << Recorded << OlderRow;
    QTest::newRow("WebP photo") << picture("photo.webp", photo, "WEBP") << Recorded << OlderRow;
    QTest::newRow("TIFF photo") << picture("photo.tif", photo, "TIFF") << Recorded << OlderRow;
    // The content has to decide the kind of file, since the name says it is text.
    QTest::newRow("WebP named .txt") << picture("photo.txt", photo, "WEBP") << Recorded << OlderRow;
    // This row and the next mark the bound on pages: a code on page 5 is found, one on page 6 is
    // no longer looked at and the file counts as no invoice.
    QTest::newRow("TIFF, code on page 5") << tiffOfPages("five.tif", 5) << Recorded << OlderRow;
    QTest::newRow("TIFF, code on page 6") << tiffOfPages("six.tif", 6) << QStringLiteral("不是发票") << QStringList();
}

void TestInvoiceFileRows::addBuyerRows()
{
    const QString older = path("older-buyer.pdf");
    writeInvoicePdf(older, OlderPayload,
        {"购 买 方|密 码 区", "名    称：杭州云帆科技有限公司", "纳税人识别号：91330100773901234K", "销 售 方",
            "名    称：财天下科技有限公司", "纳税人识别号：91500102563638729E"});
    // The page names two companies, each with a tax number. The outcome must give the buyer's pair
    // and not that of 财天下科技有限公司.
    QTest::newRow("PDF of another company") << older << OtherCompany << QStringList();
    // The seller stays the same in all three rows, so only the buyer's name and number decide the
    // outcome.
    const auto digital = [this](const QString& name, const QString& buyer, const QString& number) {
        writeInvoicePdf(path(name), DigitalPayload,
            {"购买方信息|销售方信息", "名称：" + buyer + "|名称：财天下科技有限公司",
                "统一社会信用代码/纳税人识别号：" + number + "|统一社会信用代码/纳税人识别号：91500102563638729E"});
        return path(name);
    };
    QTest::newRow("数电票 PDF of another company")
        << digital("digital-other.pdf", "杭州云帆科技有限公司", "91330100773901234K") << OtherCompany << QStringList();
    // With no number for the buyer, the only tax number on the page is the seller's. Taken for the
    // buyer's, it would not be this company's and the invoice would be refused.
    QTest::newRow("数电票 PDF of a person, seller's number beside")
        << digital("digital-person.pdf", "个人", "") << Recorded << DigitalRow;
    QTest::newRow("数电票 PDF of this company")
        << digital("digital-ours.pdf", "本公司", ProgramFolderFixture::DefaultTaxNumber) << Recorded << DigitalRow;
}

// Files made to crash the reader, swamp it or keep it busy: each comes to its
// outcome (by hand, within 10 s and 500 MB each: see README).
void TestInvoiceFileRows::addHostileRows()
{
    const QString unreadable = QStringLiteral("文件无法读取");
    QTest::newRow("OFD, 100,000 elements nested in its DocRoot")
        << ofd("nested-root.ofd", nestedInDocRoot(100'000)) << unreadable << QStringList();
    QTest::newRow("OFD, 1,000,000 elements nested in a TextCode")
        << ofd("nested-text.ofd", nestedInTextCode(1'000'000)) << unreadable << QStringList();
    // This one ends as no invoice, not as an unreadable file, unlike the nested files above.
    QTest::newRow("OFD, 150,000 tag references to a text of 100,000 characters")
        << ofd("tag-text.ofd", tagReferencesToLongText(150'000, 100'000)) << QStringLiteral("不是发票")
        << QStringList();
    // Together with the next row this shows that the number of pages decides: with the same
    // 150,000 references, 100,000 pages are refused and 10,000 are read and recorded.
    QTest::newRow("OFD, 100,000 pages and 150,000 tag references")
        << ofd("many-pages.ofd", tagReferencesToManyPages(100'000, 150'000)) << unreadable << QStringList();
    QTest::newRow("OFD, 10,000 pages and 150,000 tag references")
        << ofd("pages-10000.ofd", tagReferencesToManyPages(10'000, 150'000)) << Recorded << RealOfdRow;
    QTest::newRow("OFD, a page on 100,000 templates and 150,000 tag references")
        << ofd("templates.ofd", manyTemplates(100'000, 150'000)) << unreadable << QStringList();
    // An entry in a ZIP's central directory takes at least 46 bytes, so about 1,425 entries
    // already pass 64 KB. writeOfd is called directly because the ofd helper takes no list of
    // parts to put first.
    QTest::newRow("OFD of 10,000 pages, OFD.xml first in a central directory past 64 KB")
        << (writeOfd(path("first.ofd"), manyPages(10'000, true), {QStringLiteral("OFD.xml")}) ? path("first.ofd")
                                                                                              : QString())
        << Recorded << RealOfdRow;
    // The outcome carries its reason in brackets, so it cannot share the plain text used for the
    // OFDs.
    const QString tooComplex = QStringLiteral("文件无法读取（页面过于复杂）");
    QTest::newRow("PDF, 5 pages of 1,000,000 rectangles")
        << (writeBytes(path("rectangles.pdf"), pdfOfRectangles(5, 1'000'000, 600)) ? path("rectangles.pdf") : QString())
        << tooComplex << QStringList();
}

void TestInvoiceFileRows::fileGivesItsRow()
{
    QFETCH(QString, file);
    QFETCH(QString, outcome);
    QFETCH(QStringList, row);
    // Every fixture that could not be written ends here, and its row shows as skipped, not as
    // failed.
    if (file.isEmpty())
        QSKIP("the fixture could not be made here (ImageMagick's convert for a multi-page TIFF)");

    // A new folder and database for each row. Several rows record the same invoice, and with a
    // shared database the check for a single stored row would fail.
    ProgramFolderFixture folder;
    StoreSession store(folder.context());
    const InvoiceFileResult result =
        RecordInvoiceFile(folder.context(), store, file, ReadInvoiceFile(file), QStringLiteral("张三"));
    QCOMPARE(InvoiceFileOutcomeText(result), outcome);
    // The path and the outcome must stand next to each other in one log line; the two in separate
    // lines would not do.
    QVERIFY2(!folder.logLines().filter(QStringLiteral("发票文件：") + file + QStringLiteral("，") + outcome).isEmpty(),
        qPrintable(folder.logLines().join(u'\n')));

    EngineShell connection(folder.databasePath());
    QSqlQuery rows =
        connection.run(QStringLiteral("SELECT 发票代码, 发票号码, 开票金额, 开票日期, 校验码, 报销方式 FROM 发票报销"));
    // Stays empty when the table has no row, so the comparison at the end also proves that a
    // refused file stored nothing.
    QStringList stored;
    if (rows.next()) {
        stored = QStringList {rows.value(0).toString(), rows.value(1).toString(),
            QString::number(rows.value(2).toDouble(), 'f', 2), rows.value(3).toString(), rows.value(4).toString()};
        QCOMPARE(rows.value(5).toInt(), 0);
        // One file may add one row at most.
        QVERIFY(!rows.next());
    }
    QCOMPARE(stored, row);
}

// Real files are tried under the tax number of their own buyer and under ours, so one file shows
// both the recorded and the refused outcome.
void TestInvoiceFileRows::sealedOrRealFileComesToItsOutcome_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("company");  // the company's 税号
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("seal");  // the log's word for the seal
    QTest::addColumn<QStringList>("row");
    const QString ours = ProgramFolderFixture::DefaultTaxNumber;
    const QString unsealed = QStringLiteral("无签章");
    const QString sealed = QStringLiteral("签章有效");
    // Ends in a colon because the outcome goes on to name what failed: a part of the package or a
    // PDF signature.
    const QString changed = QStringLiteral("签章不符（文件在签章后被修改）：");
    // Builds the same text as OtherCompany for other buyers. Passing both values to one arg call
    // fills the places in a single pass, so a percent sign in the name could not be taken for a
    // place.
    const auto other = [](const QString& name, const QString& number) {
        return QStringLiteral("购买方不是本公司：%1（%2）").arg(name, number);
    };

    const QString pdf = fixturePath(QStringLiteral("szp-special-23512000000005197325.pdf"));
    const QString pdfBuyer = QStringLiteral("91510000765055994P");
    QTest::newRow("数电票 PDF, for its buyer") << pdf << pdfBuyer << Recorded << unsealed
                                               << QStringList {"", "23512000000005197325", "2150.63", "20230130", ""};
    QTest::newRow("数电票 PDF, for another company")
        << pdf << ours << other(QStringLiteral("中国移动通信集团四川有限公司成都分公司"), pdfBuyer) << unsealed
        << QStringList();

    const QString xml = fixturePath(QStringLiteral("szp-normal-25322000000365404822.xml"));
    const QString xmlBuyer = QStringLiteral("9132020013590404XW");
    // The XML's seal is logged as not verified, and that alone does not stop the invoice: for its
    // buyer it is still recorded.
    const QString xmlSeal = QStringLiteral("签章未核验：TaxBureauSignature");
    QTest::newRow("数电票 XML, for its buyer")
        << xml << xmlBuyer << Recorded << xmlSeal << QStringList {"", "25322000000365404822", "250.00", "20250808", ""};
    QTest::newRow("数电票 XML, for another company")
        << xml << ours << other(QStringLiteral("江苏苏豪天鹏农产品集团有限公司"), xmlBuyer) << xmlSeal << QStringList();

    const QString xbrl = fixturePath(XbrlOfd);
    const QString xbrlBuyer = QStringLiteral("913202133140424571");
    const QStringList xbrlRow = {"033002200211", "99934328", "9.91", "20220901", "64484022470182298515"};
    QTest::newRow("XBRL-only OFD, for its buyer") << xbrl << xbrlBuyer << Recorded << sealed << xbrlRow;
    QTest::newRow("XBRL-only OFD, for another company")
        << xbrl << ours << other(QStringLiteral("江苏中电创新环境科技有限公司"), xbrlBuyer) << sealed << QStringList();
    // With our number in the data the file looks like one made out to us, so the buyer check has
    // nothing to refuse. Only the seal can show the change, and the outcome names the changed
    // part.
    QTest::newRow("XBRL-only OFD, its buyer's number changed to ours")
        << ofd("xbrl-ours.ofd", sealedSaying(XbrlOfd, XbrlData, xbrlBuyer.toUtf8(), ours.toUtf8())) << ours
        << changed + XbrlData << QString() << QStringList();

    const QString sealedFile = fixturePath(SealedOfd);
    const QString sealedBuyer = QStringLiteral("91320115MA202UKD7X");
    const QStringList sealedRow = {"033002000211", "83089647", "510.68", "20200723", "16197833567414507415"};
    QTest::newRow("sealed OFD, for its buyer") << sealedFile << sealedBuyer << Recorded << sealed << sealedRow;
    QTest::newRow("sealed OFD, for another company")
        << sealedFile << ours << other(QStringLiteral("江苏京利华新材料有限公司"), sealedBuyer) << sealed
        << QStringList();
    // The control for the rows below: unpacking and writing the package again keeps the seal
    // valid, so their refusals come from the change each one makes.
    QTest::newRow("sealed OFD, repacked unchanged")
        << ofd("sealed-repacked.ofd", sealedSaying(SealedOfd, SealedData, {}, {})) << sealedBuyer << Recorded << sealed
        << sealedRow;
    QTest::newRow("sealed OFD, its buyer's number changed to ours")
        << ofd("sealed-ours.ofd",
               sealedSaying(SealedOfd, SealedData, "<fp:BuyerTaxID>91320115MA202UKD7X<",
                   "<fp:BuyerTaxID>" + ours.toUtf8() + "<"))
        << ours << changed + SealedData << QString() << QStringList();
    Parts raised = sealedSaying(
        SealedOfd, SealedData, "<fp:TaxExclusiveTotalAmount>510.68<", "<fp:TaxExclusiveTotalAmount>5100.68<");
    // The code's text in the same part is raised as well, from 510.68 to 5100.68. Both amounts
    // still agree, so comparing them would find nothing and the refusal has to come from the seal.
    replace(raised, SealedData, "83089647,510.68,", "83089647,5100.68,");
    QTest::newRow("sealed OFD, its amount raised in the data and its code's text")
        << ofd("sealed-raised.ofd", raised) << sealedBuyer << changed + SealedData << QString() << QStringList();
    Parts missing = sealedSaying(SealedOfd, SealedData, {}, {});
    // The invoice's own data is untouched. A sealed part that is gone counts as a change and is
    // named, even though the data could be read without it.
    missing.remove(QStringLiteral("Doc_0/Annots/Page_0/Annotation.xml"));
    QTest::newRow("sealed OFD, a sealed part missing")
        << ofd("sealed-missing.ofd", missing) << sealedBuyer << changed + "Doc_0/Annots/Page_0/Annotation.xml"
        << QString() << QStringList();

    // The data changed and its digest in Signature.xml written anew: the seal's signature value no longer verifies.
    const QByteArray sealedDigest = sm3(partsOf(fixture(sealedFile))[SealedData]).toBase64();
    Parts redigested = sealedSaying(
        SealedOfd, SealedData, "<fp:BuyerTaxID>91320115MA202UKD7X<", "<fp:BuyerTaxID>" + ours.toUtf8() + "<");
    // The old digest, taken from the unchanged file, is the text to look for. Once it is replaced,
    // the data matches its digest again, and the outcome names SignedValue.dat where the earlier
    // row named the data part.
    replace(redigested, SealSignatureXml, sealedDigest, sm3(redigested[SealedData]).toBase64());
    QTest::newRow("sealed OFD, its data changed and its digest written anew")
        << ofd("sealed-redigested.ofd", redigested) << ours << changed + SealedValue << QString() << QStringList();
    Parts withoutSignature = sealedSaying(SealedOfd, SealedData, {}, {});
    // Without this part the file must not pass for an unsealed one: the outcome is a broken seal,
    // not 无签章.
    withoutSignature.remove(SealSignatureXml);
    QTest::newRow("sealed OFD, its Signature.xml missing")
        << ofd("sealed-nosignature.ofd", withoutSignature) << sealedBuyer << changed + SealSignatureXml << QString()
        << QStringList();
    Parts forgedValue = sealedSaying(SealedOfd, SealedData, {}, {});
    // Flips the lowest bit of the fifth byte from the end. The value keeps its length and the data
    // and digests stay as they were, so only checking the signature itself can tell.
    forgedValue[SealedValue][forgedValue[SealedValue].size() - 5] ^= 0x01;
    QTest::newRow("sealed OFD, its signature value changed")
        << ofd("sealed-value.ofd", forgedValue) << sealedBuyer << changed + SealedValue << QString() << QStringList();

    const QByteArray signedPdf = SignedPdf::signedInvoicePdf(OlderPayload);
    const auto pdfFile = [this](const QString& name, const QByteArray& bytes) {
        return writeBytes(path(name), bytes) ? path(name) : QString();
    };
    QTest::newRow("signed PDF") << pdfFile("signed.pdf", signedPdf) << ours << Recorded << sealed << OlderRow;
    QByteArray forged = signedPdf;
    // Both words have six letters, so the file's length and all offsets in it stay the same and
    // only bytes under the signature differ.
    forged.replace(SignedPdf::SignedComment, QByteArray(SignedPdf::SignedComment).replace("signed", "forged"));
    QTest::newRow("signed PDF, a signed byte changed") << pdfFile("signed-changed.pdf", forged) << ours
                                                       << changed + "PDF 签名 Signature1" << QString() << QStringList();
    // The signed bytes are unchanged here. The added line is a mere PDF comment, yet it lies
    // outside what was signed, and the outcome says so in its own words.
    QTest::newRow("signed PDF, content added after signing")
        << pdfFile("signed-added.pdf", signedPdf + "% added after signing\n") << ours
        << changed + "PDF 签名 Signature1（签名之后有追加内容）" << QString() << QStringList();

    // The outcome gives a buyer's name and number, which here come from the page's text, as the
    // file carries only its code besides.
    QTest::newRow("OFD with only its code, another company's buyer on its page")
        << ofd("qr-only-other.ofd", qrOnlyBoughtBy("杭州云帆科技有限公司", "91330100773901234K")) << ours
        << OtherCompany << unsealed << QStringList();
    QTest::newRow("OFD with only its code, our buyer on its page")
        << ofd("qr-only-ours.ofd", qrOnlyBoughtBy("本公司", ours.toUtf8())) << ours << Recorded << unsealed
        << RealOfdRow;
}

// The real files of each kind come to the outcome their READMEs give, for
// their buyer's company and for another; a sealed or signed file changed
// after sealing is refused; the log names the seal's check.
void TestInvoiceFileRows::sealedOrRealFileComesToItsOutcome()
{
    QFETCH(QString, file);
    QFETCH(QString, company);
    QFETCH(QString, outcome);
    QFETCH(QString, seal);
    QFETCH(QStringList, row);
    // Fails on a real file that is absent and on an empty path from a helper, so no row of this
    // test is passed over in silence.
    QVERIFY(QFileInfo::exists(file));

    // The folder belongs to the row's company, whose tax number the invoice's buyer is held
    // against.
    ProgramFolderFixture folder(company);
    StoreSession store(folder.context());
    const InvoiceFileResult result =
        RecordInvoiceFile(folder.context(), store, file, ReadInvoiceFile(file), QStringLiteral("张三"));
    QCOMPARE(InvoiceFileOutcomeText(result), outcome);
    const QStringList line =
        folder.logLines().filter(QStringLiteral("发票文件：") + file + QStringLiteral("，") + outcome);
    // Exactly one line, so a file logged twice fails too.
    QCOMPARE(line.size(), 1);
    // Rows for a broken seal give an empty word, which leaves only the comma to find. Their
    // outcome, checked above, already names the failure.
    QVERIFY2(line.first().contains(QStringLiteral("，") + seal), qPrintable(line.first()));

    EngineShell connection(folder.databasePath());
    QSqlQuery rows =
        connection.run(QStringLiteral("SELECT 发票代码, 发票号码, 开票金额, 开票日期, 校验码 FROM 发票报销"));
    QStringList stored;
    if (rows.next())
        stored = QStringList {rows.value(0).toString(), rows.value(1).toString(),
            QString::number(rows.value(2).toDouble(), 'f', 2), rows.value(3).toString(), rows.value(4).toString()};
    QCOMPARE(stored, row);
}

// An empty path in the last column means that the reference is refused.
void TestInvoiceFileRows::ofdPathsStayInsideThePackage_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("path");
    QTest::newRow("relative") << "Doc_0"
                              << "Pages/Page_0/Content.xml"
                              << "Doc_0/Pages/Page_0/Content.xml";
    QTest::newRow("from the root") << "Doc_0/Tags"
                                   << "/Doc_0/Res/qrcode.png"
                                   << "Doc_0/Res/qrcode.png";
    // The two dots drop Tags and the single dot drops out, which leaves Doc_0/Res/qrcode.png.
    QTest::newRow("up, inside") << "Doc_0/Tags"
                                << "../Res/./qrcode.png"
                                << "Doc_0/Res/qrcode.png";
    QTest::newRow("backslashes") << "Doc_0"
                                 << "Res\\qrcode.png"
                                 << "Doc_0/Res/qrcode.png";
    // From Doc_0 the first step up reaches the package's root and the second would leave it.
    QTest::newRow("up, out of the package") << "Doc_0"
                                            << "../../etc/passwd"
                                            << "";
    // A leading slash starts at the root whatever the folder, so a single step up already leaves
    // the package.
    QTest::newRow("from the root, out") << "Doc_0"
                                        << "/../OFD.xml"
                                        << "";
}

void TestInvoiceFileRows::ofdPathsStayInsideThePackage()
{
    QFETCH(QString, folder);
    QFETCH(QString, reference);
    QFETCH(QString, path);
    QCOMPARE(OfdPackage::pathOf(folder, reference), path);
}

// The seal check reads again the parts the data came from: within the
// package's total, a part read twice counts once, so a large sealed file is
// not refused for being read twice.
void TestInvoiceFileRows::aPartReadAgainCountsOnce()
{
    OfdFixtures::Parts parts {{QStringLiteral("OFD.xml"), QByteArrayLiteral("<ofd:OFD/>")}};
    // One byte under the limit for a part, so that only the package's total can refuse it.
    const QByteArray large(OfdLimits::MaxPartBytes - 1, 'x');
    // The division rounds down, so one reading fits and two do not. With parts of 30 and a total
    // of 100, count would be 3: 90 fits, 180 is too much.
    const qint64 count = OfdLimits::MaxTotalBytes / large.size();  // as many as fit once, not twice
    for (qint64 i = 0; i < count; ++i)
        parts.insert(QStringLiteral("Doc_0/Res/part_%1").arg(i), large);
    const QString path = files_.filePath(QStringLiteral("large-parts.ofd"));
    QVERIFY(OfdFixtures::writeOfd(path, parts));
    OfdPackage package(OfdFixtures::fixture(path));
    // The first round uses up most of the total. If the second were added to it, part() would run
    // past the limit before the round ended.
    for (int round = 0; round < 2; ++round)
        for (qint64 i = 0; i < count; ++i)
            QCOMPARE(package.part(QStringLiteral("Doc_0/Res/part_%1").arg(i)).size(), large.size());
}

// A part past its limit is refused in the OFD's terms, naming the part and the limit.
void TestInvoiceFileRows::aPartPastItsLimitIsNamed()
{
    // One byte past the limit is enough to be refused, which fixes the limit as the largest size
    // still allowed.
    const OfdFixtures::Parts parts {{QStringLiteral("OFD.xml"), QByteArrayLiteral("<ofd:OFD/>")},
        {QStringLiteral("Doc_0/Res/large"), QByteArray(OfdLimits::MaxPartBytes + 1, 'x')}};
    const QString path = files_.filePath(QStringLiteral("part-past-limit.ofd"));
    QVERIFY(OfdFixtures::writeOfd(path, parts));
    OfdPackage package(OfdFixtures::fixture(path));
    try {
        package.part(QStringLiteral("Doc_0/Res/large"));
        // Reached only when part() returned without throwing.
        QFAIL("read a part past its limit");
    } catch (const OfdError& error) {
        // The whole message is compared, so its wording, the limit in bytes and the part's name
        // all have to stay in step with OfdPackage.
        QCOMPARE(error.message(),
            QStringLiteral("压缩包太大：解压后超过 %1 字节（Doc_0/Res/large）").arg(OfdLimits::MaxPartBytes));
    }
}

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included after it;
// without that the meta-object code is missing when linking.
QTEST_MAIN(TestInvoiceFileRows)
#include "tst_invoicefilerows.moc"
