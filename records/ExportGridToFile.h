#pragma once
#include <QString>

class QTableView;
struct ProgramContext;

// The export of the records grid: the save dialog with the types (the .xls
// workbook preselected) and the proposed name, the confirmation, the file with
// the titles of the visible columns in their current order and every row of
// the search, the outcome, and the grid's selection cleared.
void ExportGridToFile(const ProgramContext& context, QTableView* grid, const QString& proposedName);
