#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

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
// an OLE2 compound file. Rows are kept as encoded cell records until save(),
// which lays out the workbook globals (with the shared string table) in front
// of the sheets.
class WorkbookWriter {
public:
    // Starts a new sheet; later rows go to it. A name is cut to 31 characters,
    // characters Excel refuses in sheet names become "_", and a repeated or empty
    // name gets a number.
    void beginSheet(const QString& name);
    // Sets the look of the current sheet's columns, from the first on (a first
    // sheet "Sheet1" is begun when none is). Rows appended afterwards use it.
    void setColumnFormats(const QList<ColumnFormat>& columns);
    // Appends one row to the current sheet (a first sheet "Sheet1" is begun when
    // none is). An empty text is written as a blank cell.
    void appendRow(const QList<Cell>& cells);
    // Writes the workbook to path, replacing a file there. Empty text on success,
    // else the error text (a sheet over MaxRowsPerSheet rows or MaxColumnsPerSheet
    // columns, or the file system's message).
    QString save(const QString& path);

private:
    struct Sheet {
        QString name;
        QByteArray cells;  // the encoded cell records
        QList<ColumnFormat> columnFormats;
        int rows = 0;
        int columns = 0;
    };

    quint32 sharedString(const QString& text);
    QString uniqueSheetName(const QString& requested) const;

    QList<Sheet> sheets_;
    QStringList strings_;             // the shared string table, in index order
    QHash<QString, quint32> indexOf_;  // text -> its index in strings_
    quint32 stringReferences_ = 0;    // LABELSST cells written
};

}  // namespace Xls
