/*
 * Shows the update's status line and gauge, starts the worker and applies the changes it signals.
 * startUpdate() builds the worker and its thread, connects the signals and only then posts the
 * run; endWorker() clears up once the worker reports that it has returned. In between, a timer
 * moves the gauge as a sign of activity, not as a measure of progress. updateThread_ ties these
 * steps together: it is set while a worker exists and null otherwise.
 */
#include "updater/UpdaterWindow.h"

#include "base/WorkerThread.h"
#include "gui/Dialogs.h"
#include "updater/UpdateWorker.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

namespace {

QMessageBox::Icon boxIcon(UpdateView::Icon icon)
{
    return icon == UpdateView::Icon::Error ? QMessageBox::Critical : QMessageBox::NoIcon;
}

}  // namespace

UpdaterWindow::UpdaterWindow(UpdateProcedure::Context procedure) : procedure_(std::move(procedure))
{
    setObjectName(QStringLiteral("updaterWindow"));
    setWindowTitle(tr("在线更新"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
        Qt::WindowCloseButtonHint);
    setFixedSize(471, 104);
    // Closing only hides the window. The object stays, and with it the receiver of the worker's
    // signals, until its owner destroys it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    createWidgets();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void UpdaterWindow::createWidgets()
{
    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    statusLabel_->setGeometry(14, 15, 432, 18);
    statusLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    progressGauge_ = new QProgressBar(this);
    progressGauge_->setObjectName(QStringLiteral("progressGauge"));
    progressGauge_->setGeometry(13, 36, 433, 57);
    progressGauge_->setOrientation(Qt::Horizontal);
    progressGauge_->setTextVisible(false);
    progressGauge_->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #808080; background: white; }"
                                                 "QProgressBar::chunk { background: blue; }"));
    progressGauge_->setRange(0, 100);
    progressGauge_->setValue(0);

    gaugeTimer_ = new QTimer(this);
    gaugeTimer_->setObjectName(QStringLiteral("gaugeTimer"));
    gaugeTimer_->setInterval(1000);
    connect(gaugeTimer_, &QTimer::timeout, this, &UpdaterWindow::advanceGauge);
}

UpdaterWindow::~UpdaterWindow()
{
    // Set only between startUpdate() and endWorker(), so this is the case of a window destroyed in
    // the middle of a run.
    if (updateThread_)
        updateThread_->letGo();
}

bool UpdaterWindow::workerBusy() const
{
    return updateThread_ != nullptr;
}

void UpdaterWindow::advanceGauge()
{
    // Runs round once a second: from 0 it goes 10, 20 up to 100, then starts again at 1 and goes
    // 11, 21 up to 91. The next step would be 101, which the maximum caps at 100, so the test for
    // 100 is met again.
    if (progressGauge_->value() == 100)
        progressGauge_->setValue(1);
    else
        progressGauge_->setValue(std::min(progressGauge_->value() + 10, progressGauge_->maximum()));
}

void UpdaterWindow::showMessage(const QString& text, const QString& caption, UpdateView::Icon icon)
{
    Dialogs::current().message(this, text, caption, boxIcon(icon));
}

// Call this only while workerBusy() is false, since updateThread_ has room for one worker.
void UpdaterWindow::startUpdate(const QString& deskFileName, int flag)
{
    statusLabel_->setText(tr("正在下载更新。。。"));
    // Leaves before the timer and the thread exist, so workerBusy() stays false and workerEnded()
    // is not emitted for this call.
    if (flag == 0) {
        showMessage(tr("更新失败！"), tr("提示"), UpdateView::Icon::Error);
        statusLabel_->setText(tr("更新失败！"));
        return;
    }
    // Both values must be in place before the worker is built, because it takes its own copy of
    // the settings and sees no later change.
    procedure_.deskFileName = deskFileName;
    procedure_.flag = flag;
    gaugeTimer_->start();
    auto* worker = new UpdateWorker(procedure_);
    updateThread_ = new WorkerThread(worker, QStringLiteral("UpdateWorker"), this);
    // Connected before the run is posted; otherwise the worker's first signals could be emitted
    // with nobody listening.
    connectWorker(worker);
    updateThread_->post([worker] { worker->runUpdate(); });
}

void UpdaterWindow::connectWorker(UpdateWorker* worker)
{
    connect(worker, &UpdateWorker::ended, this, &UpdaterWindow::endWorker);
    connect(worker, &UpdateWorker::statusRequested, statusLabel_, &QLabel::setText, Qt::BlockingQueuedConnection);
    connect(
        worker, &UpdateWorker::gaugeRequested, progressGauge_, &QProgressBar::setValue, Qt::BlockingQueuedConnection);
    connect(worker, &UpdateWorker::gaugeStopRequested, gaugeTimer_, &QTimer::stop, Qt::BlockingQueuedConnection);
    connect(worker, &UpdateWorker::messageRequested, this, &UpdaterWindow::showMessage, Qt::BlockingQueuedConnection);
    connect(worker, &UpdateWorker::updateFinished, this, &QWidget::close, Qt::QueuedConnection);
}

void UpdaterWindow::endWorker()
{
    // The pointer is already null when the thread is deleted, so workerBusy() answers false to
    // whoever reacts to workerEnded(), and the destructor finds nothing left to let go of.
    delete std::exchange(updateThread_, nullptr);  // its worker has returned
    emit workerEnded();
}
