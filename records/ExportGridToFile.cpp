#include "records/ExportGridToFile.h"

#include "base/LastFolders.h"
#include "base/ProgramContext.h"
#include "export/ExportError.h"
#include "export/SearchExportRows.h"
#include "gui/Dialogs.h"
#include "gui/GuardedApplication.h"
#include "records/RecordsModel.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>

namespace {

// The model's columns as the grid shows them: visible ones, in their current order.
QList<int> visibleColumns(const QTableView* grid)
{
    const QHeaderView* header = grid->horizontalHeader();
    QList<int> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns << logical;
    }
    return columns;
}

}  // namespace

void ExportGridToFile(const ProgramContext& context, QTableView* grid, const QString& proposedName)
{
    auto* model = qobject_cast<RecordsModel*>(grid->model());
    if (!model)
        return;
    QWidget* owner = grid->window();
    Dialogs& dialogs = Dialogs::current();

    const IniFile remembered = context.personalSettings();
    QString filter = ExportFormatOf(PreselectedExportType).description;
    const QString chosen = dialogs.saveFileName(owner, QString(),
        LastFolders::proposedPath(remembered, LastFolders::Export, proposedName), ExportDialogFilter(), &filter);
    if (chosen.isEmpty())
        return;
    LastFolders::rememberFile(remembered, LastFolders::Export, chosen);
    const ExportType type = ChosenExportType(chosen, ExportTypeOfFilter(filter).value_or(PreselectedExportType));
    const QString path = QFileInfo(ExportFileName(chosen, type)).absoluteFilePath();
    if (!ConfirmReplacingFile(owner, path))
        return;
    if (dialogs.message(owner, QStringLiteral("确认导出？"), QStringLiteral("确认"), QMessageBox::NoIcon,
            QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;

    const QList<int> columns = visibleColumns(grid);
    QStringList titles;
    for (int column : columns)
        titles << model->headerData(column, Qt::Horizontal).toString();

    try {
        WriteSearchExport(type, path, titles, context, model->filter(), columns);
    } catch (const StoreError& failure) {
        grid->clearSelection();
        dialogs.message(owner, failure.message(), QStringLiteral("出现异常"), QMessageBox::Information);
        return;
    } catch (const ExportError& failure) {
        grid->clearSelection();
        ShowErrorBox(failure.message());
        return;
    }
    grid->clearSelection();
    dialogs.message(owner, QStringLiteral("文件导出成功！\r\n\r\n") + QDir::toNativeSeparators(path),
        QStringLiteral("导出文件"), QMessageBox::Information);
}
