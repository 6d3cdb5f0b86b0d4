#pragma once
#include <QString>
#include <QtGlobal>

#include <variant>

// One cell of an exported row: blank, integer, number or text. The same type
// as the workbook writer's cell.
using ExportCell = std::variant<std::monostate, qint64, double, QString>;

// The text of a cell in the text formats: numbers with two decimals, as the grid shows them.
QString ExportCellText(const ExportCell& cell);
