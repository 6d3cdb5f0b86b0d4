#include "export/CNumericLocale.h"
#include "export/ExportError.h"
#include "export/ExportWriter.h"
#include "export/ReplacementFile.h"
#include "export/XlsColumns.h"
#include "export/XlsxPackageCheck.h"
#include "xls/XlsxText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Built-in number formats: text ("@") and two decimals ("0.00").
constexpr uint8_t TextFormat = 49;
constexpr uint8_t TwoDecimalsFormat = 2;

// A path as libxlsxwriter opens it: it takes UTF-8 on Windows (and widens it),
// the file system's bytes elsewhere.
QByteArray libraryPath(const QString& path)
{
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(path).toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

QString reasonOf(int systemError, lxw_error error)
{
    if (systemError != 0)
        return QString::fromLocal8Bit(std::strerror(systemError));
    return QString::fromUtf8(lxw_strerror(error));
}

// An export workbook in constant-memory mode: each row goes to a temporary file
// in the target's folder as soon as the next begins, so memory stays flat
// however many rows there are. A sheet holds LXW_ROW_MAX rows; a longer export
// goes on in further sheets, each headed by the titles again.
class XlsxWorkbook {
public:
    XlsxWorkbook(ReplacementFile& file, const QStringList& titles) : file_(file), titles_(titles), widths_(titles)
    {
        const QByteArray name = libraryPath(file.name());
        folder_ = libraryPath(QFileInfo(file.name()).absolutePath());
        lxw_workbook_options options {};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = folder_.data();
        book_ = workbook_new_opt(name.constData(), &options);
        if (!book_)
            throw ExportError(file_.failure(reasonOf(0, LXW_ERROR_MEMORY_MALLOC_FAILED)));
        columns_ = XlsColumnFormats(titles);
        for (const Xls::ColumnFormat& column : columns_)
            formats_ << formatOf(column.kind);
        try {
            beginSheet();
        } catch (...) {
            abandon();
            throw;
        }
    }
    ~XlsxWorkbook() { abandon(); }
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    void append(const QList<ExportCell>& row)
    {
        if (nextRow_ == LXW_ROW_MAX)
            beginSheet();
        writeRow(row);
        widths_.measure(row);
    }

    // Writes the workbook into the temporary file and reads it back.
    void close()
    {
        setWidths();
        checkSheetData();
        lxw_workbook* book = std::exchange(book_, nullptr);
        errno = 0;
        if (const lxw_error error = workbook_close(book); error != LXW_NO_ERROR)
            throw ExportError(file_.failure(reasonOf(errno, error)));
        if (const QString problem = XlsxPackageProblem(file_.name(), rowsWithCells_); !problem.isEmpty())
            throw ExportError(file_.failure(problem));
    }

private:
    // One format object per kind: the library looks a duplicate up by its
    // whole contents at every cell.
    lxw_format* formatOf(Xls::ColumnFormat::Kind kind)
    {
        if (kind == Xls::ColumnFormat::General)
            return nullptr;
        lxw_format*& format = kind == Xls::ColumnFormat::Text ? textFormat_ : twoDecimalsFormat_;
        if (!format) {
            format = workbook_add_format(book_);
            format_set_num_format_index(format, kind == Xls::ColumnFormat::Text ? TextFormat : TwoDecimalsFormat);
        }
        return format;
    }

    // The library writes the columns' widths in front of the rows when the
    // workbook is closed, so a sheet's widths are set once its rows are known.
    void setWidths()
    {
        if (!sheet_)
            return;
        const QList<Xls::ColumnFormat> columns = widths_.applyTo(columns_);
        for (int column = 0; column < columns.size(); ++column)
            check(worksheet_set_column(sheet_, column, column, columns[column].widthCharacters, formats_[column]));
        widths_ = XlsColumnWidths(titles_);
    }

    void beginSheet()
    {
        setWidths();
        checkSheetData();
        const QByteArray name = QStringLiteral("Sheet%1").arg(++sheets_).toUtf8();
        errno = 0;
        sheet_ = workbook_add_worksheet(book_, name.constData());
        if (!sheet_)
            throw ExportError(file_.failure(reasonOf(errno, LXW_ERROR_CREATING_TMPFILE)));
        nextRow_ = 0;
        rowsWithCells_ << 0;
        QList<ExportCell> titleRow;
        for (const QString& title : titles_)
            titleRow << title;
        writeRow(titleRow);
    }

    void writeRow(const QList<ExportCell>& row)
    {
        bool written = false;
        for (int column = 0; column < row.size(); ++column) {
            lxw_format* format = column < formats_.size() ? formats_[column] : nullptr;
            written = writeCell(nextRow_, lxw_col_t(column), row[column], format) || written;
        }
        if (written)
            ++rowsWithCells_.last();
        ++nextRow_;
    }

    // Whether the cell is in the sheet: a blank one only where its column has a format.
    bool writeCell(lxw_row_t row, lxw_col_t column, const ExportCell& cell, lxw_format* format)
    {
        if (const auto* text = std::get_if<QString>(&cell); text && !text->isEmpty())
            check(worksheet_write_string(
                sheet_, row, column, Xls::XlsxText::withLiteralEscapesKept(*text).toUtf8().constData(), format));
        else if (const auto* number = std::get_if<double>(&cell))
            check(worksheet_write_number(sheet_, row, column, *number, format));
        else if (const auto* integer = std::get_if<qint64>(&cell))
            check(worksheet_write_number(sheet_, row, column, double(*integer), format));
        else if (format)
            check(worksheet_write_blank(sheet_, row, column, format));
        else
            return false;
        return true;
    }

    void check(lxw_error error) const
    {
        if (error != LXW_NO_ERROR)
            throw ExportError(file_.failure(reasonOf(0, error)));
    }

    // The library does not look at its writes of the rows: a folder that ran
    // out of room shows on the temporary file's error indicator.
    void checkSheetData() const
    {
        if (!sheet_ || !sheet_->optimize_tmpfile)
            return;
        errno = 0;
        if (std::fflush(sheet_->optimize_tmpfile) != 0 || std::ferror(sheet_->optimize_tmpfile))
            throw ExportError(file_.failure(reasonOf(errno != 0 ? errno : EIO, LXW_NO_ERROR)));
    }

    // Frees an unfinished workbook and closes the temporary files of its
    // sheets, which the library leaves open.
    void abandon()
    {
        if (!book_)
            return;
        lxw_sheet* sheet;
        STAILQ_FOREACH(sheet, book_->sheets, list_pointers)
        {
            lxw_worksheet* worksheet = sheet->is_chartsheet ? nullptr : sheet->u.worksheet;
            if (worksheet && worksheet->optimize_tmpfile) {
                std::fclose(worksheet->optimize_tmpfile);
                worksheet->optimize_tmpfile = nullptr;
                worksheet->file = nullptr;
            }
        }
        lxw_workbook_free(std::exchange(book_, nullptr));
    }

    ReplacementFile& file_;
    QStringList titles_;
    QByteArray folder_;
    QList<Xls::ColumnFormat> columns_;
    XlsColumnWidths widths_;
    QList<lxw_format*> formats_;
    lxw_format* textFormat_ = nullptr;
    lxw_format* twoDecimalsFormat_ = nullptr;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    int sheets_ = 0;
    lxw_row_t nextRow_ = 0;
    QList<qint64> rowsWithCells_;  // of each sheet, as its XML holds them
};

}  // namespace

void WriteXlsxExport(const QString& path, const QStringList& titles, const ExportRowSource& next)
{
    ReplacementFile file(path);
    {
        // The library writes numbers with printf.
        const CNumericLocale numbers;
        XlsxWorkbook workbook(file, titles);
        QList<ExportCell> row;
        while (next(row))
            workbook.append(row);
        workbook.close();
    }
    file.replaceTarget();
}
