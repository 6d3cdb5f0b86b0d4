#include "app/RunDesk.h"

#include "app/StartupCheck.h"
#include "app/StartupDuties.h"
#include "base/DeskInstance.h"
#include "base/ProgramContext.h"
#include "base/ProgramFiles.h"
#include "base/platform/ExecutablePath.h"
#include "desk/TMainForm.h"
#include "gui/Dialogs.h"
#include "gui/GuardedApplication.h"
#include "gui/WindowRequests.h"
#include "update/CheckUpdate.h"

#include <QFileInfo>
#include <QProcess>

namespace {

void showNotice(const QString& text)
{
    Dialogs::current().message(nullptr, text, QStringLiteral("提示"), QMessageBox::Information);
}

// Starts the updater by its full path with "<program file name> 16".
void handOverToUpdater(const ProgramContext& context)
{
    showNotice(QStringLiteral("软件有更新，点击确定开始更新！"));
    const QString programName = QFileInfo(ExecutablePath()).fileName();
    QProcess::startDetached(context.updaterPath(), {programName, ProductFlag}, context.programFolder);
}

void runSteps(const QString& programFolder)
{
    const ProgramContext program{programFolder, QString()};
    const UpdateCheck update = CheckUpdate(program.config());
    if (update.handOver()) {
        handOverToUpdater(program);
        return;
    }
    if (update.unverifiable())
        program.log(UnverifiableUpdateLogLine(update.offeredVersion));
    const std::optional<ProgramContext> company = StartupCheck(programFolder);
    if (!company) {
        showNotice(QStringLiteral("启动失败，请先检查是否安装开票软件！"));
        return;
    }
    const std::unique_ptr<TMainForm> window = CreateDeskWindow(*company);
    DeskInstance::Server instanceServer(WindowRequests(window.get()));
    instanceServer.listen();
    window->show();
    QApplication::exec();
}

}  // namespace

std::unique_ptr<TMainForm> CreateDeskWindow(const ProgramContext& context)
{
    auto window = std::make_unique<TMainForm>(context);
    PerformStartupDuties(context);
    return window;
}

void RunStartupSequence(const QString& programFolder)
{
    try {
        runSteps(programFolder);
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
    RunStartupSequence(GetProgramFolder());
    return 0;
}
