#pragma once
#include "xls/XlsError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace Xls {

// How much of a workbook the reader takes before it refuses it. Each budget
// is checked while reading, so a workbook is refused before it costs more.
struct ReadLimits {
    // Rows of a sheet's used range, the heading row included (the formats'
    // own limits apply too: 65,536 rows in .xls, 1,048,576 in .xlsx).
    int rows = 1'048'576;
    // Cells that hold a value, over all sheets, and the cells of the rows
    // handed over, each row as wide as its sheet's used range: enough for
    // the .xls export of 1,000,000 rows of seven columns over 16 sheets.
    qint64 cells = 8'000'000;
    // Texts of the shared text table.
    qint64 sharedStrings = 3'000'000;
    // Bytes of a sheet's or the shared texts' part of an .xlsx package once
    // unpacked; the package's other parts (the workbook, relationships,
    // styles) may unpack to otherPartBytes each.
    qint64 partBytes = 256LL << 20;
    qint64 otherPartBytes = 16LL << 20;
    // Bytes of the file, and of all parts of a package together once unpacked.
    qint64 packageBytes = 256LL << 20;
    // XML elements of all parts of a package together: what an .xlsx costs to
    // read, whether or not they hold a value.
    qint64 elements = 12'000'000;
    // Characters of all shared texts together, 2 bytes each in memory; an
    // inline text may be as long, and so may all texts of a sheet held whole.
    qint64 sharedStringCharacters = 32'000'000;
    // Number formats and cell formats (styles) each, Excel's own limit on
    // cell formats: a format is read once, a cell costs a look-up.
    int formats = 64'000;
};

// One worksheet, every cell as text, held whole (SheetRowSource hands the
// rows over one at a time instead).
struct Sheet {
    QString name;
    // The workbook row (from 0) that holds the headings.
    int headingRow = 0;
    // The first row of the used range: the column names.
    QStringList headings;
    // Every following row of the used range, as many cells as headings. Rows
    // without a value share one list of empty cells.
    QList<QStringList> rows;
};

// Reads every worksheet of a workbook, in the workbook's order: an Excel
// 97-2003 workbook (BIFF8 in an OLE2 compound file) or an Excel 2007+ one
// (.xlsx, a ZIP of XML), told apart by content, not by the file's name.
// Cells become text: text cells their text, numbers in plain decimal notation
// with at most 15 significant digits, dates (by their cell format) as
// "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss", booleans TRUE or FALSE, errors as
// Excel shows them, formulas their cached result, empty cells empty. A sheet's
// used range spans the cells that hold a value; a sheet without any has no
// headings and no rows. Throws XlsError when the file cannot be read, is no
// workbook, is truncated, damaged or encrypted, is of an older format, or is
// larger than the limits.
QList<Sheet> readWorkbook(const QString& path, const ReadLimits& limits = {});

// The same over the bytes of a workbook file.
QList<Sheet> readWorkbookFromBytes(const QByteArray& bytes, const ReadLimits& limits = {});

}  // namespace Xls
