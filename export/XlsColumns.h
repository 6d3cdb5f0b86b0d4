#pragma once
#include "export/ExportCell.h"
#include "xls/XlsWriter.h"

#include <QList>
#include <QStringList>

// How the columns of 发票报销 look in a workbook the program writes (the export
// and the import template): keys, dates, names and times as text, so that
// neither Excel nor the operator can drop a leading zero or a digit; 开票金额
// as a number with two decimals; each wide enough for the longest value the
// column can hold (the widths an export measures are in XlsColumnWidths).
// A title that is none of the seven keeps the general format.
QList<Xls::ColumnFormat> XlsColumnFormats(const QStringList& titles);

// The width of each column of an exported sheet, in characters: the widest
// text it holds (the title or a value as the grid shows it), an East Asian
// character counting two, with room for the cell's margins, at most
// MaxColumnWidth. A value wider than that stays whole in its cell.
class XlsColumnWidths {
public:
    static constexpr int MaxColumnWidth = 60;

    explicit XlsColumnWidths(const QStringList& titles);
    void measure(const QList<ExportCell>& row);
    // The formats with the widths measured so far.
    QList<Xls::ColumnFormat> applyTo(QList<Xls::ColumnFormat> formats) const;

private:
    void measure(int column, const QString& text);
    QList<int> widths_;
};
