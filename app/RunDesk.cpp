#include "app/RunDesk.h"

#include "app/DeskInstance.h"
#include "app/Dialogs.h"
#include "app/GuardedApplication.h"
#include "app/ProcessValues.h"
#include "app/ProgramFiles.h"
#include "app/StartupCheck.h"
#include "app/StartupDuties.h"
#include "app/platform/ExecutablePath.h"
#include "desk/TMainForm.h"
#include "update/CheckUpdate.h"

#include <QFileInfo>
#include <QProcess>

namespace {

void showNotice(const QString& text)
{
    Dialogs::current().message(nullptr, text, QStringLiteral("提示"), QMessageBox::Information);
}

// Starts the updater by its full path with "<program file name> 16".
void handOverToUpdater()
{
    showNotice(QStringLiteral("软件有更新，点击确定开始更新！"));
    const QString programName = QFileInfo(ExecutablePath()).fileName();
    QProcess::startDetached(GetProgramFolder() + u'/' + UpdaterFileName, {programName, ProductFlag},
                            GetProgramFolder());
}

void runSteps()
{
    if (CheckUpdate()) {
        handOverToUpdater();
        return;
    }
    if (!StartupCheck()) {
        showNotice(QStringLiteral("启动失败，请先检查是否安装开票软件！"));
        return;
    }
    TMainForm mainForm;
    DeskInstance::Server instanceServer(&mainForm);
    instanceServer.listen();
    mainForm.show();
    QApplication::exec();
}

}  // namespace

void RunStartupSequence()
{
    try {
        runSteps();
    } catch (...) {
        ShowCurrentException();
    }
}

int RunDesk(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    if (DeskInstance::RaiseRunningDesk())
        return 0;
    QApplication::setApplicationName(ApplicationTitle);
    RunStartupSequence();
    return 0;
}
