#include "desk/ScanKeyboardCapture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QWidget>
#include <QWindow>

#include <tuple>

namespace {

// The widget a key event is meant for: key events of the window system arrive first at the window itself.
QWidget* widgetOf(QObject* receiver)
{
    if (auto* widget = qobject_cast<QWidget*>(receiver))
        return widget;
    const QWindow* window = qobject_cast<QWindow*>(receiver);
    if (!window)
        return nullptr;
    for (QWidget* topLevel : QApplication::topLevelWidgets()) {
        if (topLevel->windowHandle() == window)
            return topLevel;
    }
    return nullptr;
}

}  // namespace

ScanKeyboardCapture::ScanKeyboardCapture(QWidget* deskWindow) : QObject(deskWindow), deskWindow_(deskWindow)
{
    setObjectName(QStringLiteral("scanKeyboardCapture"));
    connect(&assembler_, &ScanAssembler::payloadCompleted, this, &ScanKeyboardCapture::payloadCompleted);
    connect(&guard_, &ScanGuard::scanTyped, this, [this](const QString& payload, QObject* receiver) {
        if (QWidget* widget = widgetOf(receiver))
            emit payloadTypedIntoWindow(payload, widget->window());
    });
}

ScanKeyboardCapture::~ScanKeyboardCapture()
{
    stop();
}

void ScanKeyboardCapture::start()
{
    if (mode_ == Mode::Off)
        qApp->installEventFilter(this);
    if (mode_ != Mode::Capturing)
        assembler_.clear();
    mode_ = Mode::Capturing;
}

void ScanKeyboardCapture::stop()
{
    if (mode_ != Mode::Off && qApp)
        qApp->removeEventFilter(this);
    mode_ = Mode::Off;
    guard_.release();
}

void ScanKeyboardCapture::watch(QWidget* window)
{
    if (mode_ == Mode::Off)
        qApp->installEventFilter(this);
    watchedWindow_ = window;
    wedge_ = KeyboardWedge();
    mode_ = Mode::Watching;
}

bool ScanKeyboardCapture::belongsTo(QObject* receiver, const QWidget* target) const
{
    if (!target)
        return false;
    // A dialog owned by the desk window, or a drop-down of one of its controls, is a window of its own.
    for (QWidget* widget = widgetOf(receiver); widget; widget = widget->parentWidget()) {
        if (widget == target)
            return true;
        if (widget->isWindow())
            return false;
    }
    return false;
}

void ScanKeyboardCapture::setMessageBoxOpen(bool open)
{
    messageBoxOpen_ = open;
}

void ScanKeyboardCapture::showMessageBox(const std::function<void()>& show)
{
    const bool nested = messageBoxOpen_;
    messageBoxOpen_ = true;
    show();
    messageBoxOpen_ = nested;
}

bool ScanKeyboardCapture::belongsToMessageBox(QObject* receiver) const
{
    if (!messageBoxOpen_)
        return false;
    const auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
        return false;
    if (const QWindow* window = qobject_cast<QWindow*>(receiver))
        return box->windowHandle() == window;
    const QWidget* widget = qobject_cast<QWidget*>(receiver);
    return widget && widget->window() == box;
}

bool ScanKeyboardCapture::answersMessageBox(const QKeyEvent& key) const
{
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Space:
    case Qt::Key_Tab: return !scanKeyTaken_ || key.timestamp() - lastScanKeyTime_ > ScanKeyGapMs;
    default: return false;
    }
}

bool ScanKeyboardCapture::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    if (guard_.isPassingOn(event))
        return false;
    const auto& key = *static_cast<QKeyEvent*>(event);
    if (mode_ == Mode::Watching) {
        if (belongsTo(watched, watchedWindow_))
            return type == QEvent::KeyPress && watchKey(watched, key);
        return !belongsToDeskWindow(watched) && guardKey(watched, key);
    }
    if (!belongsToDeskWindow(watched)) {
        if (!belongsToMessageBox(watched))
            return guardKey(watched, key);
        if (type == QEvent::KeyPress && answersMessageBox(key))
            return false;
    }
    if (type == QEvent::KeyPress) {
        if (assembler_.press(KeyIdOf(key), key.key(), key.modifiers().testFlag(Qt::KeypadModifier), key.text())) {
            lastScanKeyTime_ = key.timestamp();
            scanKeyTaken_ = true;
        }
        return true;
    }
    // The release of a key the box took is the box's.
    return assembler_.release(KeyIdOf(key)) || belongsToDeskWindow(watched);
}

// Each press once, though the window system hands it to the window, then to
// the focused control and up through its parents. A press of the same key in
// the same millisecond may come in an event at the same address: it is
// another press unless it goes on from the window to a control, or from a
// control to one of its parents.
bool ScanKeyboardCapture::passedOnFromLastWatched(QObject* watched, const QKeyEvent& key) const
{
    if (std::tuple(&key, key.key(), key.timestamp()) != lastWatched_ || !lastWatchedReceiver_)
        return false;
    if (qobject_cast<QWindow*>(lastWatchedReceiver_.data()))
        return watched->isWidgetType();
    const auto* previous = qobject_cast<QWidget*>(lastWatchedReceiver_.data());
    const auto* current = qobject_cast<QWidget*>(watched);
    return previous && current && current != previous && current->isAncestorOf(previous);
}

// A key for a window of its own; each press once, as it is watched.
bool ScanKeyboardCapture::guardKey(QObject* watched, const QKeyEvent& key)
{
    if (!widgetOf(watched))
        return false;
    if (key.type() == QEvent::KeyPress) {
        if (passedOnFromLastWatched(watched, key))
            return false;
        lastWatched_ = std::tuple(&key, key.key(), key.timestamp());
        lastWatchedReceiver_ = watched;
    }
    return guard_.take(watched, key);
}

bool ScanKeyboardCapture::watchKey(QObject* watched, const QKeyEvent& key)
{
    if (!belongsTo(watched, watchedWindow_))
        return false;
    if (passedOnFromLastWatched(watched, key))
        return false;
    lastWatched_ = std::tuple(&key, key.key(), key.timestamp());
    lastWatchedReceiver_ = watched;
    bool runStarted = false;
    const std::optional<QString> payload = wedge_.press(qint64(key.timestamp()), key.key(), key.text(), &runStarted);
    if (runStarted)
        emit watchedRunStarted();
    if (!payload)
        return false;
    emit payloadTypedWhileWatching(*payload);
    return true;
}
