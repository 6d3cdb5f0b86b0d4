#include "app/RunDesk.h"

#include "app/StartupCheck.h"
#include "app/StartupDuties.h"
#include "base/AppError.h"
#include "base/DeskInstance.h"
#include "base/ProgramContext.h"
#include "base/ProgramStart.h"
#include "base/platform/ExecutablePath.h"
#include "base/platform/SharedFolder.h"
#include "desk/DeskWindow.h"
#include "gui/Dialogs.h"
#include "gui/GuardedApplication.h"
#include "gui/Translations.h"
#include "gui/WindowRequests.h"
#include "store/StoreError.h"
#include "update/CheckUpdate.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

namespace {

void showNotice(const QString& text)
{
    Dialogs::current().message(nullptr, text, QCoreApplication::translate("RunDesk", "提示"), QMessageBox::Information);
}

// Starts the updater by its full path with "<program file name> 16".
void handOverToUpdater(const ProgramContext& context)
{
    showNotice(QCoreApplication::translate("RunDesk", "软件有更新，点击确定开始更新！"));
    const QString programName = QFileInfo(ExecutablePath()).fileName();
    QProcess::startDetached(context.updaterPath(), {programName, ProductFlag}, context.places.programFolder);
}

void runSteps(const ProgramPlaces& places, DeskInstance::Server* instance)
{
    const ProgramContext program {places, QString(), {}};
    const UpdateCheck update = places.packaged ? UpdateCheck() : CheckUpdate(program.config());
    if (update.handOver()) {
        handOverToUpdater(program);
        return;
    }
    if (update.unverifiable())
        program.log(UnverifiableUpdateLogLine(update.offeredVersion));
    std::optional<ProgramContext> company;
    QString explanation;
    try {
        company = StartupCheck(places, &explanation);
    } catch (const StoreError& error) {
        Dialogs::current().message(
            nullptr, error.message(), QCoreApplication::translate("RunDesk", "出现异常"), QMessageBox::Information);
        return;
    }
    if (!company) {
        const QString notice = QCoreApplication::translate("RunDesk", "启动失败，请先检查是否安装开票软件！");
        showNotice(explanation.isEmpty() ? notice : notice + u'\n' + explanation);
        return;
    }
    const std::unique_ptr<DeskWindow> window = CreateDeskWindow(*company);
    window->show();
    if (instance)
        instance->serve(WindowRequests(window.get()));
    QApplication::exec();
}

}  // namespace

std::unique_ptr<DeskWindow> CreateDeskWindow(const ProgramContext& context)
{
    auto window = std::make_unique<DeskWindow>(context);
    window->loadReimbursers();
    PerformStartupDuties(context);
    return window;
}

void RunStartupSequence(const ProgramPlaces& places, DeskInstance::Server* instance)
{
    try {
        runSteps(places, instance);
    } catch (...) {
        ShowCurrentException();
    }
}

int RunDesk(int argc, char** argv)
{
    ProgramPlaces places;
    try {
        places = PrepareProgramStart();
    } catch (const AppError& error) {
        // No window: the application object would load what was refused.
        std::fputs(qPrintable(error.message() + u'\n'), stderr);
        return 1;
    }
    GuardedApplication app(argc, argv);
    KeepSystemPlugins(places);
    // The name is claimed before the update check, which may take seconds:
    // a second start meanwhile is refused.
    DeskInstance::Server instance;
    if (!instance.claim())
        return 0;
    InstallQtTranslations(app);
    QApplication::setApplicationName(ApplicationTitle);
    ShareNewFilesWithFolderGroup(places);
    RunStartupSequence(places, &instance);
    return 0;
}
