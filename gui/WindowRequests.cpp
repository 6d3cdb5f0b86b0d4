/*
 * Builds two callbacks that hold the window through a QPointer, which turns null once the window
 * is destroyed, so a late request touches no dead object.
 */
#include "gui/WindowRequests.h"

#include <QPointer>
#include <QWidget>

DeskInstance::DeskRequests WindowRequests(QWidget* mainWindow)
{
    QPointer<QWidget> window(mainWindow);
    return {
        [window] {
            if (!window)
                return;
            // show alone would leave a minimized window minimized.
            if (window->isMinimized())
                window->showNormal();
            window->show();
            window->raise();
            window->activateWindow();
        },
        [window] { return !window || window->close(); },
    };
}
