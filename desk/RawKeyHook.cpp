#include "desk/RawKeyHook.h"

#include "desk/ScanKeys.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

RawKeyHook::RawKeyHook(QWidget* mainWindow, KeyHandler handler)
    : mainWindow_(mainWindow), handler_(std::move(handler))
{
}

RawKeyHook::~RawKeyHook()
{
    unhook();
}

void RawKeyHook::hook()
{
    if (!hooked_)
        qApp->installEventFilter(this);
    hooked_ = true;
}

void RawKeyHook::unhook()
{
    if (hooked_ && qApp)
        qApp->removeEventFilter(this);
    hooked_ = false;
}

bool RawKeyHook::belongsToMainWindow(QObject* receiver) const
{
    if (!mainWindow_)
        return false;
    QWidget* widget = qobject_cast<QWidget*>(receiver);
    if (!widget) {
        // Key events of the window system arrive first at the window itself.
        const QWindow* window = qobject_cast<QWindow*>(receiver);
        if (!window)
            return false;
        for (QWidget* topLevel : QApplication::topLevelWidgets()) {
            if (topLevel->windowHandle() == window) {
                widget = topLevel;
                break;
            }
        }
    }
    // A dialog owned by the main window is a window of its own.
    for (; widget; widget = widget->parentWidget()) {
        if (widget == mainWindow_)
            return true;
        if (qobject_cast<QDialog*>(widget))
            return false;
    }
    return false;
}

bool RawKeyHook::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    if (!belongsToMainWindow(watched))
        return false;
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    if (const std::optional<int> virtualKey = TakenVirtualKey(*keyEvent))
        handler_(*virtualKey, keyEvent->text());
    return true;
}
