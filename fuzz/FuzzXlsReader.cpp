/*
 * Runs the workbook readers on the input at two levels: as a whole workbook file, read in three
 * ways, and as a single XLSX part given straight to its reader with no ZIP around it. Both routes
 * go through refusingQuietly, so an XlsError ends a reading normally while an exception of an
 * unexpected type leaves the entry point as a crash. What is read is discarded.
 */
#include "fuzz/FuzzEntryPoints.h"
#include "xls/SheetCells.h"
#include "xls/SheetRowSource.h"
#include "xls/SheetRows.h"
#include "xls/WorkbookRows.h"
#include "xls/XlsReader.h"
#include "xls/XlsxParts.h"
#include "xls/XlsxReader.h"

#include <QBuffer>

namespace {

QByteArray bytesOf(const uint8_t* data, size_t size)
{
    // The constructor copies the bytes, so the readers work on memory of their own and not on the
    // fuzzer's buffer.
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Runs read, letting only a refusal of the workbook end it.
template <typename Read>
int refusingQuietly(Read read)
{
    try {
        read();
    } catch (const Xls::XlsError&) {
        // a refused workbook is the expected outcome of most inputs
    }
    // Zero even after a refusal: libFuzzer may then keep the input in its corpus and mutate it
    // further.
    return 0;
}

// The workbook read whole, then through the row source, then in one pass
// (a sheet that is no plain table ends the pass as the import expects).
int readBothWays(const QByteArray& bytes, QList<Xls::Sheet> (*readWhole)(const QByteArray&, const Xls::ReadLimits&))
{
    // Each pass has its own guard, so a refusal in one still lets the next run on the same bytes.
    refusingQuietly([&] { readWhole(bytes, Xls::ReadLimits {}); });
    refusingQuietly([&] {
        Xls::SheetRowSource rows = Xls::SheetRowSource::fromBytes(bytes);
        // A refusal in one sheet ends this pass, and the sheets after it are not read.
        for (int i = 0; i < rows.sheets().size(); ++i)
            rows.readRows(i, [](int, const QStringList&) {});
    });
    return refusingQuietly([&] {
        try {
            Xls::WorkbookRows rows = Xls::WorkbookRows::fromBytes(bytes);
            rows.declaredRows();
            rows.read([](int, const QString&, const QStringList&) { return true; }, [](int, const QStringList&) {});
        } catch (const Xls::SheetOutOfOrder&) {
        }
    });
}

// The bytes as one part, through a reader of that part.
template <typename ReadPart>
int readPart(const uint8_t* data, size_t size, ReadPart readPart)
{
    // QBuffer keeps a pointer to this array, so bytes must outlive part.
    QByteArray bytes = bytesOf(data, size);
    QBuffer part(&bytes);
    part.open(QIODevice::ReadOnly);
    return refusingQuietly([&] { readPart(&part, QStringLiteral("xl/part.xml")); });
}

// A workbook of a few shared texts and formats, the second cell format a date's.
const Xls::XlsxParts::Workbook& sampleWorkbook()
{
    // Built on the first call and shared as const by later runs, since nothing in it depends on
    // the input.
    static const Xls::XlsxParts::Workbook book = [] {
        Xls::XlsxParts::Workbook b;
        // Valid text indexes are 0 to 2, with an empty text at 1; a cell that names index 3 points
        // past the list.
        b.strings = {QStringLiteral("发票代码"), QString(), QStringLiteral("x")};
        b.dates.addFormat(164, QStringLiteral("yyyy-mm-dd"));
        // The order of these calls gives the style index: style 0 has number format 0 and style 1
        // has format 164, the date pattern added above.
        b.dates.addXf(0);
        b.dates.addXf(164);
        return b;
    }();
    return book;
}

}  // namespace

int FuzzXlsReader(const uint8_t* data, size_t size)
{
    return readBothWays(bytesOf(data, size), Xls::readXlsSheets);
}

int FuzzXlsxReader(const uint8_t* data, size_t size)
{
    // Only the whole read is tied to a file format; the other two passes get the bare bytes in
    // both entry points.
    return readBothWays(bytesOf(data, size), Xls::readXlsxSheets);
}

int FuzzXlsxWorkbookPart(const uint8_t* data, size_t size)
{
    return readPart(data, size, [](QIODevice* part, const QString& name) {
        // Fixed relationships give the sheet list something to resolve: rId1 and rId2 lead to a
        // part, other ids to none.
        const QHash<QString, Xls::XlsxParts::Relationship> relationships = {
            {QStringLiteral("rId1"),
                {QStringLiteral("http://x/worksheet"), QStringLiteral("xl/worksheets/sheet1.xml")}},
            {QStringLiteral("rId2"),
                {QStringLiteral("http://x/worksheet"), QStringLiteral("xl/worksheets/sheet2.xml")}},
        };
        Xls::XlsxParts::Workbook book;
        Xls::XlsxParts::readSheetList(part, name, relationships, &book);
    });
}

int FuzzXlsxRelationships(const uint8_t* data, size_t size)
{
    return readPart(data, size, [](QIODevice* part, const QString& name) {
        // The lookup runs on whatever relationships were read, including an empty set.
        Xls::XlsxParts::partOfKind(
            Xls::XlsxParts::readRelationships(part, name, QStringLiteral("xl/workbook.xml")), u"worksheet");
    });
}

int FuzzXlsxSharedStrings(const uint8_t* data, size_t size)
{
    return readPart(data, size, [](QIODevice* part, const QString& name) {
        QStringList strings;
        Xls::XlsxParts::readSharedStrings(part, name, Xls::ReadLimits {}, &strings);
    });
}

int FuzzXlsxStyles(const uint8_t* data, size_t size)
{
    return readPart(data, size, [](QIODevice* part, const QString& name) {
        Xls::CellText::DateFormats dates;
        Xls::XlsxParts::readStyles(part, name, Xls::ReadLimits {}, &dates);
        // Styles 0 to 3 are asked for however many the input defines, so indexes past the end are
        // tried too.
        for (int xf = 0; xf < 4; ++xf)
            dates.isDate(xf);
    });
}

int FuzzXlsxSheet(const uint8_t* data, size_t size)
{
    return readPart(data, size, [](QIODevice* part, const QString& name) {
        const Xls::ReadLimits limits;
        // cells works on this count through a pointer, so it is declared first and outlives cells;
        // each input starts with the full limit.
        qint64 budget = limits.cells;
        Xls::SheetCells cells(limits, &budget);
        Xls::XlsxParts::readSheet(part, name, sampleWorkbook(), limits, cells);
        // Reached only when readSheet did not throw; both ways of taking the cells out then run on
        // the same cells.
        Xls::Sheet sheet;
        cells.toSheet(&sheet);
        cells.forEachTextRow([](int, const QStringList&) {});
    });
}
