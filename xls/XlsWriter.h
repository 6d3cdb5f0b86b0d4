#pragma once
#include "xls/SharedStringTable.h"
#include "xls/WorkbookReader.h"

#include <QByteArray>
#include <QFileDevice>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

#include <variant>

namespace Xls {

// One cell of a written row: blank, integer, number or text.
using Cell = std::variant<std::monostate, qint64, double, QString>;

// The most rows a BIFF8 sheet holds.
inline constexpr int MaxRowsPerSheet = 65536;
// The most columns a BIFF8 sheet holds.
inline constexpr int MaxColumnsPerSheet = 256;

// How the cells of a column look: the number format they are written with
// (also the format of cells typed into the column later) and the column's
// width in characters (0 keeps the default width).
struct ColumnFormat {
    enum Kind { General, Text, TwoDecimals };
    Kind kind = General;
    int widthCharacters = 0;
};

// Writes an Excel 97-2003 workbook: BIFF8 records in the "Workbook" stream of
// an OLE2 compound file. Only the current sheet is held; each finished sheet,
// and the shared string table as it grows, go to temporary files until save()
// lays out the workbook globals in front of them. Texts are shared within a
// sheet. The writer refuses a workbook its reader would refuse with the
// limits it is given, as soon as it grows past them.
class WorkbookWriter {
public:
    // target: the file the workbook is meant for; the temporary files go
    // beside it, and their failures are named by it (in the system's
    // temporary folder, named by themselves, when empty).
    explicit WorkbookWriter(const QString& target = QString(), const ReadLimits& readable = {});
    ~WorkbookWriter();
    WorkbookWriter(const WorkbookWriter&) = delete;
    WorkbookWriter& operator=(const WorkbookWriter&) = delete;

    // Starts a new sheet; later rows go to it. A name is cut to 31 characters,
    // characters Excel refuses in sheet names become "_", and a repeated or empty
    // name gets a number.
    void beginSheet(const QString& name);
    // Sets the look of the current sheet's columns, from the first on (a first
    // sheet "Sheet1" is begun when none is). Rows appended afterwards use it.
    void setColumnFormats(const QList<ColumnFormat>& columns);
    // Appends one row to the current sheet (a first sheet "Sheet1" is begun when
    // none is). An empty text is written as a blank cell. False once the
    // workbook cannot be written: a sheet over MaxRowsPerSheet rows or
    // MaxColumnsPerSheet columns, a workbook larger than the reader's limits,
    // or a temporary file that fails; error() says why.
    bool appendRow(const QList<Cell>& cells);
    QString error() const { return error_; }
    // Writes the workbook to path, replacing a file there; once. Empty text on
    // success, else the error text (error(), or the file system's message).
    QString save(const QString& path);

private:
    struct Sheet {
        QString name;
        QByteArray cells;  // the encoded cell records
        QList<ColumnFormat> columnFormats;
        int rows = 0;
        int columns = 0;
    };
    struct Spill;

    quint32 sharedString(const QString& text);
    QString uniqueSheetName(const QString& requested) const;
    void endSheet();
    bool checkReadable();
    bool fail(const QString& error);
    bool spillFailed(const QFileDevice& file);
    QString writeFile(const QString& path);

    const QString target_;
    const ReadLimits readable_;
    std::unique_ptr<Spill> spill_;
    QStringList sheetNames_;  // every sheet begun, in order
    Sheet current_;
    qint64 cellsCharged_ = 0;  // the finished sheets' rows times their columns, as the reader counts them
    SharedStringRecords strings_;
    QHash<QString, quint32> indexOf_;  // the current sheet's texts -> their index in the table
    quint32 stringReferences_ = 0;  // LABELSST cells written
    QString error_;
};

}  // namespace Xls
