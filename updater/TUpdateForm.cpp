/*
 * Shows an update's progress in a small fixed window while an UpdateThread does the work. The
 * constructor builds the controls and calls StartUpdate, which checks the flag, starts the gauge
 * timer, connects the worker and only then starts it. From there the worker drives the window
 * through signals, whose handlers run on the window's thread. The timer moves the gauge
 * independently of the real progress until the worker asks for it to stop.
 */
#include "updater/TUpdateForm.h"

#include "base/DecimalInteger.h"
#include "gui/Dialogs.h"
#include "updater/UpdateThread.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

int ConvertFlag(const QString& text)
{
    const std::optional<int> value = ParseDecimalInteger(text);
    if (!value)
        throw FlagConversionError("'" + text.toStdString() + "' is not a valid integer value");
    return *value;
}

TUpdateForm::TUpdateForm(const QString& deskFileName, const QString& flagText, UpdateProcedure::Context procedure)
    : procedure_(std::move(procedure))
{
    setObjectName(QStringLiteral("TUpdateForm"));
    setWindowTitle(QStringLiteral("在线更新"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(471, 104);
    // Closing only hides the window; whoever created it also deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(14, 15, 432, 18);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    CGauge1 = new QProgressBar(this);
    CGauge1->setObjectName(QStringLiteral("CGauge1"));
    CGauge1->setGeometry(13, 36, 433, 57);
    CGauge1->setOrientation(Qt::Horizontal);
    CGauge1->setTextVisible(false);
    CGauge1->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #808080; background: white; }"
                                          "QProgressBar::chunk { background: blue; }"));

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TUpdateForm::Timer1Timer);

    // Centres the window on the area free of task bars. It relies on the size set above: on a free
    // area of 1920 x 1080 at the origin, (959, 539) - (235, 51) puts the corner at (724, 488).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Timer1->stop();
    CGauge1->setValue(0);
    CGauge1->setMaximum(100);
    CGauge1->setMinimum(0);

    procedure_.deskFileName = deskFileName;
    StartUpdate(flagText);
}

// A worker still busy is not waited for: it has no parent, finishes on its
// own and its signals no longer reach this window.
TUpdateForm::~TUpdateForm() = default;

bool TUpdateForm::workerBusy() const
{
    // The QPointer turns null once the finished worker has been deleted, so this stays valid
    // afterwards and also when no worker was ever started.
    return worker_ && worker_->isRunning();
}

// Shows activity, not progress. From 0 the gauge goes 10, 20 and so on to 100, then 1, 11 up to
// 91, where min() cuts 101 to 100 and the round starts again.
void TUpdateForm::Timer1Timer()
{
    if (CGauge1->value() == 100)
        CGauge1->setValue(1);
    else
        CGauge1->setValue(std::min(CGauge1->value() + 10, CGauge1->maximum()));
}

void TUpdateForm::StartUpdate(const QString& flagText)
{
    Label1->setText(QStringLiteral("正在下载更新。。。"));
    // Throws before the timer or a worker exists, so a bad flag leaves nothing running.
    const int flag = ConvertFlag(flagText);
    if (flag == 0) {
        Dialogs::current().message(this, QStringLiteral("更新失败！"), QStringLiteral("提示"), QMessageBox::Critical);
        Label1->setText(QStringLiteral("更新失败！"));
        return;
    }
    // The worker is created from procedure_, so the flag and the desk's file name must be set by
    // then.
    procedure_.flag = flag;
    Timer1->start();
    worker_ = new UpdateThread(procedure_);
    connectWorker();
    worker_->start();
}

void TUpdateForm::connectWorker()
{
    UpdateThread* worker = worker_;
    // The deletion hangs on the worker alone, so it does not depend on this window still existing.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &QThread::finished, this, &TUpdateForm::workerEnded);
    // A blocking connection holds the worker until the window has handled the signal, which keeps
    // steps and display in order. Such a signal must not be emitted from the window's own thread,
    // where it would deadlock.
    connect(worker, &UpdateThread::statusRequested, this, [this](const QString& text) { Label1->setText(text); },
            Qt::BlockingQueuedConnection);
    connect(worker, &UpdateThread::gaugeRequested, this, [this](int progress) { CGauge1->setValue(progress); },
            Qt::BlockingQueuedConnection);
    connect(worker, &UpdateThread::timerStopRequested, this, [this] { Timer1->stop(); },
            Qt::BlockingQueuedConnection);
    // The worker stands still until the user has closed the box.
    connect(worker, &UpdateThread::messageRequested, this,
            [this](const QString& text, const QString& caption, int icon) {
                Dialogs::current().message(this, text, caption, static_cast<QMessageBox::Icon>(icon));
            },
            Qt::BlockingQueuedConnection);
    // Queued without blocking: the worker can go on to its end while the window closes.
    connect(worker, &UpdateThread::updateFinished, this, &QWidget::close, Qt::QueuedConnection);
}
