#include "export/RecordCells.h"

#include "store/ReimbursementSearch.h"

ExportCell SearchCell(int column, const QVariant& value)
{
    if (value.isNull())
        return std::monostate {};
    if (column == SearchAmount)
        return value.toDouble();
    const QString text = value.toString();
    if (text.isEmpty())
        return std::monostate {};
    return text;
}

QString SearchCellText(int column, const QVariant& value)
{
    return ExportCellText(SearchCell(column, value));
}
