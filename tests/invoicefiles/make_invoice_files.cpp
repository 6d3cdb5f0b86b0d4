// Writes a folder of invoice files for the screenshots and by-hand trials:
// two invoice PDFs, a photo of an invoice's code (JPEG and WebP), an OFD
// invoice and one made out to another company, a PDF without a code, a file
// that is not what its name says and one that is no invoice file at all.
// Usage: make_invoice_files <folder>
//        make_invoice_files --hostile <folder>   the hostile files of the
//        reader's tests at full size instead, for measuring by hand
#include "tests/invoicefiles/InvoiceFileFixtures.h"
#include "tests/invoicefiles/OfdFixtures.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

using namespace InvoiceFileFixtures;

namespace {

int writeHostile(const QDir& folder)
{
    using namespace OfdFixtures;
    const auto ofd = [&](const char* name, const Parts& parts, const QStringList& first = {}) {
        return writeOfd(folder.filePath(QString::fromLatin1(name)), parts, first);
    };
    const bool written = ofd("nested-root.ofd", nestedInDocRoot(100'000)) &&
        ofd("nested-text.ofd", nestedInTextCode(1'000'000)) &&
        ofd("tag-text.ofd", tagReferencesToLongText(150'000, 100'000)) &&
        ofd("many-pages.ofd", tagReferencesToManyPages(100'000, 150'000)) &&
        ofd("pages-10000.ofd", tagReferencesToManyPages(10'000, 150'000)) &&
        ofd("ofd-xml-first.ofd", manyPages(10'000, true), {QStringLiteral("OFD.xml")}) &&
        ofd("many-entries.ofd", manyEntries(300'000, 10'000)) &&
        ofd("many-templates.ofd", manyTemplates(100'000, 150'000)) &&
        writeBytes(folder.filePath(QStringLiteral("rectangles.pdf")), pdfOfRectangles(5, 1'000'000, 600)) &&
        writeBytes(folder.filePath(QStringLiteral("200-inches.pdf")), pdfOfRectangles(5, 1, 14'400));
    return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const bool hostile = argc == 3 && QByteArray(argv[1]) == "--hostile";
    if (argc != 2 && !hostile) {
        std::fprintf(stderr, "usage: make_invoice_files [--hostile] <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[argc - 1]));
    if (hostile)
        return folder.mkpath(QStringLiteral(".")) ? writeHostile(folder) : 1;
    folder.mkpath(QStringLiteral("."));
    writePdf(folder.filePath(QStringLiteral("数电票 24442000000012345678.pdf")), {DigitalPayload});
    writePdf(folder.filePath(QStringLiteral("增值税普通发票 12345678.pdf")), {std::nullopt, OlderPayload});
    turned(printedCode(OlderPayload, 300), 10).save(folder.filePath(QStringLiteral("手机照片.jpg")));
    writePdf(folder.filePath(QStringLiteral("合同.pdf")), {std::nullopt});
    writeBytes(folder.filePath(QStringLiteral("损坏.pdf")), "%PDF-1.4\n" + QByteArray(500, '\x07'));
    turned(printedCode(PhotoPayload, 300), 6).save(folder.filePath(QStringLiteral("手机照片.webp")), "WEBP");
    const bool ofds =
        OfdFixtures::writeOfd(folder.filePath(QStringLiteral("电子发票.ofd")), OfdFixtures::realParts()) &&
        OfdFixtures::writeOfd(folder.filePath(QStringLiteral("其他公司.ofd")),
            OfdFixtures::boughtBy("杭州云帆科技有限公司", "91330100773901234K"));
    writeBytes(folder.filePath(QStringLiteral("说明.txt")), "报销说明");
    return ofds ? 0 : 1;
}
