#pragma once
#include "xls/WorkbookReader.h"

#include <memory>

namespace Xls {

// Receives the cells of one sheet as a reader walks it, in the file's order.
class CellSink {
public:
    virtual ~CellSink() = default;
    // row and column from 0, inside the format's sheet. Throws XlsError when
    // a budget runs out.
    virtual void put(int row, int column, const QString& text) = 0;
};

// A workbook opened for reading sheet by sheet: its own parts (the sheet list,
// shared texts, formats) are read when it opens, a sheet's cells each time
// they are asked for. Budgets that span the workbook count a sheet read again
// once.
class WorkbookSource {
public:
    virtual ~WorkbookSource() = default;
    virtual QStringList sheetNames() const = 0;
    // The rows the sheet's dimensions declare, read from its start; 0 when it
    // declares none or cannot be read (reading it tells why).
    virtual int declaredRows(int sheet) = 0;
    // Walks the sheet's cells into cells. Throws XlsError.
    virtual void readSheet(int sheet, CellSink& cells) = 0;
};

// An .xls or .xlsx workbook, told apart by content. Throws XlsError.
std::unique_ptr<WorkbookSource> openWorkbook(const QByteArray& bytes, const ReadLimits& limits);
// The workbook file's bytes, refused when the file is larger than a package may unpack to.
QByteArray readWorkbookFile(const QString& path, const ReadLimits& limits);
// Every sheet held whole, as readWorkbook gives them.
QList<Sheet> readSheets(WorkbookSource& source, const ReadLimits& limits);

}  // namespace Xls
