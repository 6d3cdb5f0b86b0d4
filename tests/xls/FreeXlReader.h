/*
 * Opens an .xls file with freexl and hands out its sheets and cells as Qt values. A caller checks
 * isOpen(), then calls selectSheet(), which sets the sheet that rows(), columns(), type() and
 * value() speak of. The handle lives as long as the reader.
 */
#pragma once
#include <QString>
#include <QVariant>

#include <freexl.h>

// Reads back what a test wrote through freexl, an independent .xls reader.
class FreeXlReader {
public:
    explicit FreeXlReader(const QString& path)
    {
        ok_ = freexl_open(path.toLocal8Bit().constData(), &handle_) == FREEXL_OK;
    }
    ~FreeXlReader()
    {
        if (handle_)
            freexl_close(handle_);
    }
    // A copy would close the same handle a second time.
    FreeXlReader(const FreeXlReader&) = delete;
    FreeXlReader& operator=(const FreeXlReader&) = delete;

    bool isOpen() const { return ok_; }

    int sheetCount() const
    {
        unsigned int count = 0;
        freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count);
        return int(count);
    }
    QString sheetName(int index) const
    {
        const char* name = nullptr;
        freexl_get_worksheet_name(handle_, unsigned(index), &name);
        return QString::fromUtf8(name);
    }
    bool selectSheet(int index)
    {
        // Both calls must succeed. If the first fails, the second is not made and the dimensions
        // of the sheet selected before remain.
        return freexl_select_active_worksheet(handle_, unsigned(index)) == FREEXL_OK &&
            freexl_worksheet_dimensions(handle_, &rows_, &columns_) == FREEXL_OK;
    }
    int rows() const { return int(rows_); }
    int columns() const { return int(columns_); }

    // "null", "int", "double" or "text", and the value.
    QString type(int row, int column) const { return cell(row, column).first; }
    QVariant value(int row, int column) const { return cell(row, column).second; }

private:
    // Row and column count from 0. A cell that freexl refuses gives "error" with an invalid value,
    // which keeps it apart from an empty cell, "null".
    std::pair<QString, QVariant> cell(int row, int column) const
    {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(handle_, unsigned(row), unsigned(column), &v) != FREEXL_OK)
            return {QStringLiteral("error"), {}};
        switch (v.type) {
        case FREEXL_CELL_INT: return {QStringLiteral("int"), v.value.int_value};
        case FREEXL_CELL_DOUBLE: return {QStringLiteral("double"), v.value.double_value};
        case FREEXL_CELL_TEXT:
        // Text in the cell and text from the shared table both count as "text".
        case FREEXL_CELL_SST_TEXT: return {QStringLiteral("text"), QString::fromUtf8(v.value.text_value)};
        case FREEXL_CELL_NULL: return {QStringLiteral("null"), {}};
        default: return {QStringLiteral("other"), QString::fromUtf8(v.value.text_value)};
        }
    }

    const void* handle_ = nullptr;
    bool ok_ = false;
    unsigned int rows_ = 0;
    unsigned short columns_ = 0;
};
