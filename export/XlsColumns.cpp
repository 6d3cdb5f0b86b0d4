/*
 * Decides how the columns of a workbook look and how wide they are. XlsColumnFormats picks a kind
 * and a preset width by exact title. XlsColumnWidths starts from the titles and grows with each
 * measured row; applyTo then replaces the preset widths and leaves the kinds alone. Formats and
 * widths are matched by position, so both need the same title order.
 */
#include "export/XlsColumns.h"

#include "base/DisplayWidth.h"
#include "store/ReimbursementColumns.h"

#include <algorithm>

namespace {

Xls::ColumnFormat formatOf(const QString& title)
{
    using namespace ReimbursementColumns;
    using Xls::ColumnFormat;
    // Widths in characters: the longest value (20 digits of a 数电票 number,
    // "yyyy-MM-dd HH:mm:ss", 15 digits and two decimals) and a little room.
    if (title == InvoiceCode)
        return {ColumnFormat::Text, 14};
    if (title == InvoiceNumber)
        return {ColumnFormat::Text, 22};
    if (title == Amount)
        return {ColumnFormat::TwoDecimals, 20};
    if (title == InvoiceDate)
        return {ColumnFormat::Text, 10};
    if (title == ReimbursedAt)
        return {ColumnFormat::Text, 21};
    if (title == Reimburser)
        return {ColumnFormat::Text, 12};
    if (title == EntryMethod)
        return {ColumnFormat::Text, 10};
    return {};
}

}  // namespace

QList<Xls::ColumnFormat> XlsColumnFormats(const QStringList& titles)
{
    QList<Xls::ColumnFormat> formats;
    for (const QString& title : titles)
        formats << formatOf(title);
    return formats;
}

XlsColumnWidths::XlsColumnWidths(const QStringList& titles)
{
    widths_.fill(0, titles.size());
    for (int column = 0; column < titles.size(); ++column)
        measure(column, titles[column]);
}

void XlsColumnWidths::measure(const QList<ExportCell>& row)
{
    // Cells beyond the last title have no width to grow and are passed over.
    for (int column = 0; column < row.size() && column < widths_.size(); ++column)
        measure(column, ExportCellText(row[column]));
}

void XlsColumnWidths::measure(int column, const QString& text)
{
    // Two characters for the margins of the cell and the digits' wider glyphs.
    constexpr int Room = 2;
    // A display width of 8 gives 10, and 70 is cut to 60. A column already at the cap skips
    // DisplayWidth, as it cannot grow further.
    if (widths_[column] < MaxColumnWidth)
        widths_[column] = std::min(MaxColumnWidth, std::max(widths_[column], DisplayWidth(text) + Room));
}

QList<Xls::ColumnFormat> XlsColumnWidths::applyTo(QList<Xls::ColumnFormat> formats) const
{
    for (int column = 0; column < formats.size() && column < widths_.size(); ++column)
        formats[column].widthCharacters = widths_[column];
    return formats;
}
