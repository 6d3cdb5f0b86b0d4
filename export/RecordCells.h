#pragma once
#include "export/ExportCell.h"

#include <QVariant>

// The cell of a search column's stored value, shared by the grid and the
// exports: blank for NULL or empty text, a number for 开票金额, text otherwise.
ExportCell SearchCell(int column, const QVariant& value);
// The text the grid and the text exports show for it.
QString SearchCellText(int column, const QVariant& value);
