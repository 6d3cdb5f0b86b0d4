#include "desk/RecordCount.h"

#include "desk/DeskStore.h"
#include "desk/ScanKeyboardCapture.h"
#include "gui/Dialogs.h"

#include <QTimer>
#include <QWidget>

namespace {
constexpr int FollowIntervalMs = 5000;
}

RecordCount::RecordCount(const ProgramContext& context, DeskStore& store, ScanKeyboardCapture& capture, QWidget* window)
    : QObject(window), context_(context), store_(store), capture_(capture), window_(window),
      followTimer_(new QTimer(this))
{
    setObjectName(QStringLiteral("recordCount"));
    followTimer_->setInterval(FollowIntervalMs);
    connect(followTimer_, &QTimer::timeout, this, &RecordCount::refreshQuietly);
}

void RecordCount::refresh()
{
    store_.count([this](const DeskCount& counted) { show(counted.count, counted.problem); });
    followTimer_->start();
}

void RecordCount::refreshQuietly()
{
    if (store_.isBusy())
        return;
    store_.count([this](const DeskCount& counted) {
        if (counted.count)
            emit changed(*counted.count);
    });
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
    capture_.showMessageBox(
        [&] { Dialogs::current().message(window_, problem, tr("出现异常"), QMessageBox::Information); });
    context_.log(QStringLiteral("获取扫描总数异常：") + problem);
    emit changed(QStringLiteral("0"));
}
