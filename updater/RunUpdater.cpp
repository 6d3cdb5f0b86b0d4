/*
 * Starts the updater program and turns its arguments into a running window. RunUpdater prepares
 * the program folder, creates the application and fills the context that the update works with;
 * CreateUpdaterWindow checks the arguments and starts the update. Errors before QApplication
 * exists go to stderr, later ones to a message box.
 */
#include "updater/RunUpdater.h"

#include "base/AppError.h"
#include "base/ProgramStart.h"
#include "gui/Dialogs.h"
#include "gui/Translations.h"
#include "updater/FlagArgument.h"
#include "updater/PackageDownload.h"
#include "updater/UpdaterWindow.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

std::unique_ptr<UpdaterWindow> CreateUpdaterWindow(const QStringList& arguments, const UpdateProcedure::Context& base)
{
    const QString deskFileName = arguments.value(0);
    const QString flagText = arguments.value(1);
    if (deskFileName.isEmpty() || flagText.isEmpty()) {
        Dialogs::current().message(nullptr, QCoreApplication::translate("RunUpdater", "不能单独启动"),
            QCoreApplication::translate("RunUpdater", "提示"), QMessageBox::Critical);
        return nullptr;
    }
    auto window = std::make_unique<UpdaterWindow>(base);
    try {
        // The flag is converted before startUpdate is entered, so a bad flag starts no update.
        window->startUpdate(deskFileName, ConvertFlag(flagText));
    } catch (const AppError& error) {
        Dialogs::current().message(nullptr, error.message(), UpdaterTitle, QMessageBox::Critical);
        return nullptr;
    }
    return window;
}

int RunUpdater(int argc, char** argv)
{
    ProgramPlaces places;
    try {
        places = PrepareProgramStart();
        if (places.packaged)
            throw AppError(QStringLiteral("这一安装的程序由软件包管理器更新，更新程序不在这里运行"));
    } catch (const AppError& error) {
        std::fputs(qPrintable(error.message() + u'\n'), stderr);
        return 1;
    }
    QApplication app(argc, argv);
    InstallQtTranslations(app);
    QApplication::setApplicationName(UpdaterTitle);

    UpdateProcedure::Context settings;
    settings.programFolder = places.programFolder;
    settings.downloadLimits = PackageDownloadLimits();
    const QStringList arguments = QApplication::arguments().mid(1);
    // Only the file name of the argument counts: "/other/Fphx" still means Fphx in the program
    // folder.
    settings.desk = DeskControl::ForDeskAt(settings.programFolder + u'/' + QFileInfo(arguments.value(0)).fileName());

    // Declared after app and therefore destroyed before it, as a widget must not outlive its
    // QApplication.
    std::unique_ptr<UpdaterWindow> window = CreateUpdaterWindow(arguments, settings);
    if (!window)
        return 0;
    window->show();
    app.exec();
    // Closing the window ends the program in every state; a worker still
    // downloading or installing is not waited for.
    if (window->workerBusy())
        std::_Exit(0);
    // Here no worker is running, so the window and the application are destroyed normally; _Exit
    // above skips their destructors.
    return 0;
}
