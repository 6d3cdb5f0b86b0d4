#include "desk/ScanKeyboardCapture.h"

#include "desk/ScanKeys.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

std::optional<int> TakenVirtualKey(const QKeyEvent& event)
{
    if (event.type() != QEvent::KeyRelease || event.isAutoRepeat())
        return std::nullopt;
    return VirtualKeyOf(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

ScanKeyboardCapture::ScanKeyboardCapture(QWidget* deskWindow, KeyHandler handler)
    : deskWindow_(deskWindow), handler_(std::move(handler))
{
}

ScanKeyboardCapture::~ScanKeyboardCapture()
{
    stop();
}

void ScanKeyboardCapture::start()
{
    if (!active_)
        qApp->installEventFilter(this);
    active_ = true;
}

void ScanKeyboardCapture::stop()
{
    if (active_ && qApp)
        qApp->removeEventFilter(this);
    active_ = false;
}

bool ScanKeyboardCapture::belongsToDeskWindow(QObject* receiver) const
{
    if (!deskWindow_)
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
    // A dialog owned by the desk window is a window of its own.
    for (; widget; widget = widget->parentWidget()) {
        if (widget == deskWindow_)
            return true;
        if (qobject_cast<QDialog*>(widget))
            return false;
    }
    return false;
}

bool ScanKeyboardCapture::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    if (!belongsToDeskWindow(watched))
        return false;
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    if (const std::optional<int> virtualKey = TakenVirtualKey(*keyEvent))
        handler_(*virtualKey, keyEvent->text());
    return true;
}
