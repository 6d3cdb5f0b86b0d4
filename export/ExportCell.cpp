#include "export/ExportCell.h"

QString ExportCellText(const ExportCell& cell)
{
    if (const auto* text = std::get_if<QString>(&cell))
        return *text;
    if (const auto* number = std::get_if<double>(&cell))
        return QString::number(*number, 'f', 2);
    if (const auto* integer = std::get_if<qint64>(&cell))
        return QString::number(*integer);
    return {};
}
