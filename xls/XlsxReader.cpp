#include "xls/XlsxReader.h"

#include "xls/XlsxParts.h"
#include "xls/ZipParts.h"

namespace Xls {
namespace {

using namespace XlsxParts;

class XlsxSource : public WorkbookSource {
public:
    XlsxSource(const QByteArray& bytes, const ReadLimits& limits)
        : bytes_(bytes), limits_(limits), zip_(bytes_, limits.partBytes, limits.packageBytes)
    {
        elements_.limit = limits_.elements;
        book_.dates = CellText::DateFormats(limits_.formats);
        const QString part = workbookPart();
        const QHash<QString, Relationship> relationships = relationshipsOf(part);
        readSheetList(zip_.open(part, limits_.otherPartBytes).get(), part, relationships, &book_, &elements_);
        if (const QString strings = partOfKind(relationships, u"sharedStrings"); !strings.isEmpty())
            readSharedStrings(
                zip_.open(strings, limits_.partBytes).get(), strings, limits_, &book_.strings, &elements_);
        if (const QString styles = partOfKind(relationships, u"styles"); !styles.isEmpty())
            readStyles(zip_.open(styles, limits_.otherPartBytes).get(), styles, limits_, &book_.dates, &elements_);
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
        if (!zip_.contains(part))
            return 0;
        try {
            return XlsxParts::readDimension(zip_.open(part, limits_.partBytes).get(), part);
        } catch (const XlsError&) {
            return 0;  // the sheet's own read says what is wrong
        }
    }

    void readSheet(int sheet, CellSink& cells) override
    {
        const QString& part = book_.sheets.at(sheet).part;
        if (!zip_.contains(part))
            throw XlsError(QStringLiteral("工作簿文件不完整或已损坏：%1：缺少这一部分").arg(part));
        // The rows go to the import as they are read: a damaged sheet is told before the first.
        zip_.check(part, limits_.partBytes);
        XlsxParts::readSheet(zip_.open(part, limits_.partBytes).get(), part, book_, limits_, cells, &elements_);
    }

private:
    QHash<QString, Relationship> relationshipsOf(const QString& part)
    {
        const QString name = XlsxParts::relationshipsOf(part);
        return readRelationships(zip_.open(name, limits_.otherPartBytes).get(), name, part, &elements_);
    }

    QString workbookPart()
    {
        if (!zip_.contains(QStringLiteral("_rels/.rels")))
            throw XlsError(QStringLiteral("不是Excel工作簿：压缩包中没有工作簿的目录(_rels/.rels)"));
        const QString part = partOfKind(relationshipsOf(QString()), u"officeDocument");
        if (part.isEmpty() || !zip_.contains(part))
            throw XlsError(QStringLiteral("不是Excel工作簿：压缩包中没有工作簿(workbook.xml)"));
        return part;
    }

    const QByteArray bytes_;
    const ReadLimits limits_;
    ZipParts zip_;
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
    return readSheets(*openXlsx(bytes, limits), limits);
}

}  // namespace Xls
