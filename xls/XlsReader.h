#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace Xls {

// The first worksheet of a workbook, every cell as text.
struct FirstSheet {
    QString name;
    // The workbook row (from 0) that holds the headings.
    int headingRow = 0;
    // The first row of the used range: the column names.
    QStringList headings;
    // Every following row of the used range, as many cells as headings.
    QList<QStringList> rows;
};

// Reads the first worksheet (by position) of an Excel 97-2003 workbook (BIFF8
// in an OLE2 compound file). Cells become text: text cells their text, numbers
// in plain decimal notation with at most 15 significant digits, dates (by their
// cell format) as "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss", booleans TRUE or FALSE,
// errors as Excel shows them, formulas their cached result, empty cells empty.
// The used range spans the cells that hold a value; blank cells that carry only
// formatting do not widen it. Empty text on success, else the error text: a file
// that cannot be read, is not a workbook, is truncated or damaged, or is an
// older (Excel 5.0/95) workbook.
QString readFirstSheet(const QString& path, FirstSheet* sheet);

}  // namespace Xls
