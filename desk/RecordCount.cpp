#include "desk/RecordCount.h"

#include "desk/DeskStore.h"
#include "desk/ScanKeyboardCapture.h"
#include "gui/Dialogs.h"

#include <QWidget>

RecordCount::RecordCount(const ProgramContext& context, DeskStore& store, ScanKeyboardCapture& capture,
                         QWidget* window)
    : QObject(window), context_(context), store_(store), capture_(capture), window_(window)
{
    setObjectName(QStringLiteral("recordCount"));
}

void RecordCount::refresh()
{
    store_.count([this](const DeskCount& counted) { show(counted.count, counted.problem); });
}

void RecordCount::show(const std::optional<DeskCount>& counted)
{
    if (counted)
        show(counted->count, counted->problem);
}

void RecordCount::show(const std::optional<QString>& count, const QString& problem)
{
    if (count) {
        emit changed(*count);
        return;
    }
    capture_.showMessageBox([&] {
        Dialogs::current().message(window_, problem, tr("出现异常"), QMessageBox::Information);
    });
    context_.log(QStringLiteral("获取扫描总数异常：") + problem);
    emit changed(QStringLiteral("0"));
}
