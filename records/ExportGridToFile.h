#pragma once
#include <QString>
#include <QtGlobal>

#include <optional>

class QTableView;
struct ProgramContext;

// The export of the records grid: the save dialog with the types (the .xls
// workbook preselected) and the proposed name, the confirmation, the file with
// the titles of the visible columns in their current order and every row of
// the search, the outcome, and the grid's selection cleared.
//
// The file is written on a thread of its own while a progress dialog (out of
// `rows` when the search's total is known) keeps the window painting; its
// 取消 stops the export at the next row and leaves no file, a file that was
// there before untouched.
void ExportGridToFile(const ProgramContext& context, QTableView* grid, const QString& proposedName,
    std::optional<qint64> rows = std::nullopt);
