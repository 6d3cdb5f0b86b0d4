/*
 * Opens an .xlsx package from memory and serves its sheets through the WorkbookSource interface.
 * Construction does the shared work: it finds the workbook part through the package's
 * relationships, then reads the sheet list, shared texts and styles into book_. Sheets are
 * unpacked only when asked for, by their index in that list, and use book_ for their texts and
 * formats. One element budget covers these reads, and asWorkbook turns the package's ZipError into
 * the workbook's own errors.
 */
#include "xls/XlsxReader.h"

#include "xls/PackageError.h"
#include "xls/XlsxParts.h"
#include "zip/ZipParts.h"

namespace Xls {
namespace {

using namespace XlsxParts;

// Does step, the package's errors told in the workbook's words.
template <typename Step>
auto asWorkbook(Step step)
{
    // Covers only errors thrown while step runs. A failure later, while an opened stream is being
    // read, is picked up by PartBounds.
    try {
        return step();
    } catch (const Zip::ZipError& error) {
        throw packageError(error);
    }
}

class XlsxSource : public WorkbookSource {
public:
    XlsxSource(const QByteArray& bytes, const ReadLimits& limits)
        : bytes_(bytes), limits_(limits), package_(asWorkbook([&] {
              return std::make_unique<Zip::ZipParts>(bytes_, limits.partBytes, limits.packageBytes);
          }))
    {
        // Must be set before workbookPart, which already reads a part against this budget.
        elements_.limit = limits_.elements;
        book_.dates = CellText::DateFormats(limits_.formats);
        const QString part = workbookPart();
        const QHash<QString, Relationship> relationships = relationshipsOf(part);
        // The opened stream is a temporary that lives until the end of the full statement, and so
        // through the whole read.
        readSheetList(open(part, limits_.otherPartBytes).get(), part, relationships, &book_, &elements_);
        // Shared texts and styles are optional: without them the list stays empty and the date
        // formats remain as set above.
        if (const QString strings = partOfKind(relationships, u"sharedStrings"); !strings.isEmpty())
            readSharedStrings(open(strings, limits_.partBytes).get(), strings, limits_, &book_.strings, &elements_);
        if (const QString styles = partOfKind(relationships, u"styles"); !styles.isEmpty())
            readStyles(open(styles, limits_.otherPartBytes).get(), styles, limits_, &book_.dates, &elements_);
    }

    QStringList sheetNames() const override
    {
        QStringList names;
        for (const SheetPart& sheet : book_.sheets)
            names.append(sheet.name);
        return names;
    }

    int declaredRows(int sheet) override
    {
        const QString& part = book_.sheets.at(sheet).part;
        if (!package_->contains(part))
            return 0;
        try {
            // The budget is left out here, so asking for the rows uses up nothing of what the
            // sheets may hold.
            return XlsxParts::readDimension(open(part, limits_.partBytes).get(), part);
        } catch (const XlsError&) {
            return 0;  // the sheet's own read says what is wrong
        }
    }

    void readSheet(int sheet, CellSink& cells) override
    {
        const QString& part = book_.sheets.at(sheet).part;
        if (!package_->contains(part))
            throw XlsError(QStringLiteral("工作簿文件不完整或已损坏：%1：缺少这一部分").arg(part));
        // The rows go to the import as they are read: a damaged sheet is told before the first.
        asWorkbook([&] { package_->check(part, limits_.partBytes); });
        XlsxParts::readSheet(open(part, limits_.partBytes).get(), part, book_, limits_, cells, &elements_);
    }

private:
    std::unique_ptr<QIODevice> open(const QString& part, qint64 maxBytes)
    {
        return asWorkbook([&] { return std::unique_ptr<QIODevice>(package_->open(part, maxBytes)); });
    }

    QHash<QString, Relationship> relationshipsOf(const QString& part)
    {
        // Qualified because this method hides the function of the same name, which only builds the
        // part's name.
        const QString name = XlsxParts::relationshipsOf(part);
        return readRelationships(open(name, limits_.otherPartBytes).get(), name, part, &elements_);
    }

    QString workbookPart()
    {
        if (!package_->contains(QStringLiteral("_rels/.rels")))
            throw XlsError(QStringLiteral("不是Excel工作簿：压缩包中没有工作簿的目录(_rels/.rels)"));
        // An empty source part stands for the package itself, whose relationships lead to the
        // workbook.
        const QString part = partOfKind(relationshipsOf(QString()), u"officeDocument");
        if (part.isEmpty() || !package_->contains(part))
            throw XlsError(QStringLiteral("不是Excel工作簿：压缩包中没有工作簿(workbook.xml)"));
        return part;
    }

    // Declaration order matters: package_ is built from bytes_, so bytes_ must be initialised
    // before it and destroyed after it.
    const QByteArray bytes_;
    const ReadLimits limits_;
    const std::unique_ptr<Zip::ZipParts> package_;
    ElementBudget elements_;
    Workbook book_;
};

}  // namespace

std::unique_ptr<WorkbookSource> openXlsx(const QByteArray& bytes, const ReadLimits& limits)
{
    return std::make_unique<XlsxSource>(bytes, limits);
}

QList<Sheet> readXlsxSheets(const QByteArray& bytes, const ReadLimits& limits)
{
    // The source is a temporary that lasts until readSheets has returned its list.
    return readSheets(*openXlsx(bytes, limits), limits);
}

}  // namespace Xls
