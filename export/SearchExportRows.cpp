/*
 * Turns a search into pull sources for the export writers: each call of a source steps to the next
 * row, fills the caller's list and returns true, or returns false at the end. One source gives
 * typed cells, the other UTF-8 views for the text formats. WriteSearchExport picks the source by
 * the export type and wraps it in a counter.
 */
#include "export/SearchExportRows.h"

#include "store/SearchRows.h"

#include <memory>

namespace {

struct SearchReader {
    SearchReader(const ProgramContext& context, const ReimbursementFilter& filter) : rows(context, filter) { }
    SearchRows rows;
    // Holds the formatted amount that the row's view points into. The next amount overwrites it,
    // so a text row must be used before asking for another.
    QByteArray amount;
};

ExportCell cellOf(const SearchRows& rows, int column)
{
    // The null test comes before the number, so that a missing amount becomes a blank cell instead
    // of a figure.
    if (rows.isNull(column))
        return std::monostate {};
    if (column == SearchAmount)
        return rows.number(column);
    const QByteArrayView text = rows.text(column);
    if (text.isEmpty())
        return std::monostate {};
    return QString::fromUtf8(text);
}

// Counts the rows the source gives.
template <typename Row>
std::function<bool(Row&)> counted(std::function<bool(Row&)> source, qint64& rows)
{
    // The counter is held by reference, so the caller's variable must outlive the returned source.
    return [source = std::move(source), &rows](Row& row) {
        const bool more = source(row);
        rows += more ? 1 : 0;
        return more;
    };
}

}  // namespace

ExportRowSource SearchExportRows(
    const ProgramContext& context, const ReimbursementFilter& filter, const QList<int>& columns)
{
    // The closure shares ownership of the reader, so copies of the source advance the same search.
    auto reader = std::make_shared<SearchReader>(context, filter);
    return [reader, columns](QList<ExportCell>& row) {
        if (!reader->rows.next())
            return false;
        row.clear();
        for (int column : columns)
            row << cellOf(reader->rows, column);
        return true;
    };
}

ExportTextRowSource SearchExportTextRows(
    const ProgramContext& context, const ReimbursementFilter& filter, const QList<int>& columns)
{
    auto reader = std::make_shared<SearchReader>(context, filter);
    return [reader, columns](QList<QByteArrayView>& row) {
        SearchRows& rows = reader->rows;
        if (!rows.next())
            return false;
        row.clear();
        for (int column : columns) {
            if (column != SearchAmount || rows.isNull(column)) {
                row << rows.text(column);
                continue;
            }
            // As ExportCellText writes a number.
            reader->amount = QByteArray::number(rows.number(column), 'f', 2);
            row << reader->amount;
        }
        return true;
    };
}

qint64 WriteSearchExport(ExportType type, const QString& path, const QStringList& titles, const ProgramContext& context,
    const ReimbursementFilter& filter, const QList<int>& columns)
{
    qint64 rows = 0;
    if (type == ExportType::Csv)
        WriteCsvExport(path, titles, counted(SearchExportTextRows(context, filter, columns), rows));
    else if (type == ExportType::Text)
        WriteTextExport(path, titles, counted(SearchExportTextRows(context, filter, columns), rows));
    else
        WriteExportFile(type, path, titles, counted(SearchExportRows(context, filter, columns), rows));
    return rows;
}
