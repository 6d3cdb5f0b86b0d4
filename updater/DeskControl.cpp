#include "updater/DeskControl.h"

#include "base/DeskInstance.h"
#include "updater/platform/ProgramFileInUse.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace {

constexpr int kCloseAnswerMs = 10000;
constexpr int kProcessEndMs = 10000;

}  // namespace

DeskControl DeskControl::ForDeskAt(const QString& deskPath)
{
    DeskControl control;
    control.closeRunningDesk = [deskPath] {
        DeskInstance::CloseRunningDesk(kCloseAnswerMs);
        // The desk answers as its window closes; its program file can be
        // replaced only once the process has ended.
        const QDeadlineTimer deadline(kProcessEndMs);
        while (ProgramFileInUse(deskPath) && !deadline.hasExpired())
            QThread::msleep(50);
    };
    control.startDesk = [](const QString& path) { QProcess::startDetached(path, {}, QFileInfo(path).absolutePath()); };
    return control;
}
