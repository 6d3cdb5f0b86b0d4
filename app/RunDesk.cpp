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
#include "store/StoreError.h"
#include "update/CheckUpdate.h"

#include <QFileInfo>
#include <QProcess>

namespace {

void handOverToUpdater()
{
    Dialogs::current().message(nullptr, QStringLiteral("软件有更新，点击确定开始更新！"), QStringLiteral("提示"),
                               QMessageBox::Information);
    const QString programName = QFileInfo(ExecutablePath()).fileName();
    QProcess::startDetached(GetProgramFolder() + u'/' + UpdaterFileName, {programName, ProductFlag},
                            GetProgramFolder());
}

void runGuarded(GuardedApplication& app)
{
    if (CheckUpdate()) {
        handOverToUpdater();
        return;
    }
    if (!StartupCheck()) {
        Dialogs::current().message(nullptr, QStringLiteral("启动失败，请先检查是否安装开票软件！"),
                                   QStringLiteral("提示"), QMessageBox::Information);
        return;
    }
    TMainForm mainForm;
    DeskInstance::Server instanceServer(&mainForm);
    instanceServer.listen();
    mainForm.show();
    app.exec();
}

}  // namespace

int RunDesk(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    if (DeskInstance::RaiseRunningDesk())
        return 0;
    QApplication::setApplicationName(ApplicationTitle);
    try {
        runGuarded(app);
    } catch (const StoreError& error) {
        ShowErrorBox(error.message());
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowErrorBox(QString());
    }
    return 0;
}
