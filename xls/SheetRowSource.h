#pragma once
#include "xls/WorkbookReader.h"

#include <functional>
#include <memory>

namespace Xls {

class WorkbookSource;

// What a sheet holds, learnt before its rows are handed over.
struct SheetOutline {
    QString name;
    // The first row of the used range: the column names; empty for a sheet
    // without any value.
    QStringList headings;
    // The rows after the headings that hold a text (a row of empty cells is
    // neither counted nor handed over).
    int rowCount = 0;
};

// Reads a workbook's sheets row by row, holding one row at a time, for an
// import that should not hold the whole sheet: it reads the workbook through
// once when it opens, with every budget of the limits, to learn each sheet's
// used range, headings and rows, then hands over a sheet's rows each time they
// are asked for. Cells become text as readWorkbook describes. A sheet whose
// rows do not come in order (which no spreadsheet program writes) is held
// while it is read, up to MaxHeldCells cells.
class SheetRowSource {
public:
    // number: the row's number as the spreadsheet shows it (from 1); cells:
    // the row's texts, as many as the sheet's headings.
    using RowHandler = std::function<void(int number, const QStringList& cells)>;
    static constexpr qint64 MaxHeldCells = 1'000'000;

    // Throws XlsError as readWorkbook does.
    explicit SheetRowSource(const QString& path, const ReadLimits& limits = {});
    static SheetRowSource fromBytes(const QByteArray& bytes, const ReadLimits& limits = {});
    SheetRowSource(SheetRowSource&&) noexcept;
    ~SheetRowSource();

    const QList<SheetOutline>& sheets() const { return outlines_; }
    // Hands the sheet's rows to handle, in order. Throws XlsError, and passes
    // on whatever handle throws.
    void readRows(int sheet, const RowHandler& handle);

private:
    struct Shape {
        int headingRow = 0;
        int firstColumn = 0;
        int width = 0;
        bool inOrder = true;
    };
    SheetRowSource(const QByteArray& bytes, const ReadLimits& limits, int);
    void survey();
    ReadLimits heldLimits() const;

    ReadLimits limits_;
    std::unique_ptr<WorkbookSource> source_;
    QList<SheetOutline> outlines_;
    QList<Shape> shapes_;
};

}  // namespace Xls
