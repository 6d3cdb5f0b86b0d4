#pragma once
#include "xls/XlsError.h"
#include "xls/XlsWriter.h"  // MaxRowsPerSheet, MaxColumnsPerSheet

#include <QList>
#include <QString>
#include <QStringList>

namespace Xls {

// How much of a worksheet the reader holds before it refuses the workbook.
struct ReadLimits {
    // Rows of the used range, the heading row included.
    int rows = MaxRowsPerSheet;
    // Cells held: the rows that hold a value, each as wide as the used range.
    // The workbook's shared string table may hold as many texts.
    qint64 cells = 2'000'000;
};

// The first worksheet of a workbook, every cell as text.
struct FirstSheet {
    QString name;
    // The workbook row (from 0) that holds the headings.
    int headingRow = 0;
    // The first row of the used range: the column names.
    QStringList headings;
    // Every following row of the used range, as many cells as headings. Rows
    // without a value share one list of empty cells.
    QList<QStringList> rows;
};

// Reads the first worksheet (by position) of an Excel 97-2003 workbook (BIFF8
// in an OLE2 compound file). Cells become text: text cells their text, numbers
// in plain decimal notation with at most 15 significant digits, dates (by their
// cell format) as "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss", booleans TRUE or FALSE,
// errors as Excel shows them, formulas their cached result, empty cells empty.
// The used range spans the cells that hold a value; blank cells that carry only
// formatting do not widen it. Throws XlsError when the file cannot be read, is
// not a workbook, is truncated or damaged (a cell beyond column 256 included),
// is an older (Excel 5.0/95) workbook, or its sheet is larger than the limits.
FirstSheet readFirstSheet(const QString& path, const ReadLimits& limits = {});

// The same over the bytes of a workbook file.
FirstSheet readFirstSheetFromBytes(const QByteArray& bytes, const ReadLimits& limits = {});

}  // namespace Xls
