#include "export/XlsxPackageCheck.h"

#include "zip/ZipFile.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr qint64 ChunkSize = 1 << 18;
const QString Incomplete = QStringLiteral("文件写入不完整（磁盘空间可能不足）");

// Reads the whole entry a chunk at a time; false where it cannot be read to
// its end or its checksum does not match.
template <typename Take>
bool readEntry(const Zip::ZipFile& zip, qint64 index, Take take)
{
    std::unique_ptr<Zip::EntryStream> file;
    try {
        file = zip.open(index);
    } catch (const Zip::ZipError&) {
        return false;
    }
    QByteArray chunk(ChunkSize, Qt::Uninitialized);
    qint64 got;
    while ((got = file->read(chunk.data(), chunk.size())) > 0)
        take(std::string_view(chunk.constData(), size_t(got)));
    return got == 0;
}

// Counts the rows of a sheet's XML as it streams by and keeps its start and end.
struct SheetScan {
    static constexpr std::string_view RowEnd = "</row>";
    qint64 rows = 0;
    std::string head;
    std::string tail;

    void take(std::string_view bytes)
    {
        if (head.size() < 5)
            head += bytes.substr(0, 5 - head.size());
        // A row end across two chunks: too long to lie within the kept end of
        // the one before or the start of this one alone.
        const size_t overlap = RowEnd.size() - 1;
        const std::string across =
            tail.substr(tail.size() - std::min(tail.size(), overlap)) + std::string(bytes.substr(0, overlap));
        rows += count(across) + count(bytes);
        tail = std::string(bytes.size() > 64 ? bytes.substr(bytes.size() - 64) : bytes);
    }
    static qint64 count(std::string_view text)
    {
        qint64 found = 0;
        for (size_t at = text.find(RowEnd); at != std::string_view::npos; at = text.find(RowEnd, at + RowEnd.size()))
            ++found;
        return found;
    }
    bool complete() const
    {
        std::string_view end(tail);
        while (!end.empty() && (end.back() == '\n' || end.back() == '\r'))
            end.remove_suffix(1);
        return head == "<?xml" && end.ends_with("</worksheet>");
    }
};

bool wholeXml(const Zip::ZipFile& zip, qint64 index)
{
    QXmlStreamReader xml;
    if (!readEntry(zip, index,
            [&xml](std::string_view bytes) { xml.addData(QByteArray(bytes.data(), qsizetype(bytes.size()))); }))
        return false;
    while (!xml.atEnd())
        xml.readNext();
    return !xml.hasError();
}

}  // namespace

QString XlsxPackageProblem(const QString& path, const QList<qint64>& rowsPerSheet)
{
    std::unique_ptr<Zip::ZipFile> zip;
    try {
        zip = std::make_unique<Zip::ZipFile>(path);
    } catch (const Zip::ZipError&) {
        return Incomplete;
    }
    qsizetype sheetsSeen = 0;
    const qint64 entries = zip->count();
    for (qint64 index = 0; index < entries; ++index) {
        const QString name = zip->entry(index).name;
        if (!name.endsWith(QLatin1String(".xml")) && !name.endsWith(QLatin1String(".rels")))
            continue;
        static const QString SheetPart = QStringLiteral("xl/worksheets/sheet");
        if (!name.startsWith(SheetPart)) {
            if (!wholeXml(*zip, index))
                return Incomplete;
            continue;
        }
        const qsizetype sheet = name.mid(SheetPart.size()).chopped(4).toInt() - 1;
        SheetScan scan;
        if (!readEntry(*zip, index, [&scan](std::string_view bytes) { scan.take(bytes); }))
            return Incomplete;
        if (sheet < 0 || sheet >= rowsPerSheet.size() || !scan.complete() || scan.rows != rowsPerSheet[sheet])
            return Incomplete;
        ++sheetsSeen;
    }
    return sheetsSeen == rowsPerSheet.size() ? QString() : Incomplete;
}
