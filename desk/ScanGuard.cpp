#include "desk/ScanGuard.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <utility>

quint32 KeyIdOf(const QKeyEvent& event)
{
    return event.nativeScanCode() != 0 ? event.nativeScanCode() : quint32(event.key());
}

ScanGuard::ScanGuard(QObject* parent) : QObject(parent)
{
    holdTimer_.setSingleShot(true);
    holdTimer_.setInterval(HoldMs);
    connect(&holdTimer_, &QTimer::timeout, this, &ScanGuard::release);
}

ScanGuard::~ScanGuard() = default;

bool ScanGuard::take(QObject* receiver, const QKeyEvent& event)
{
    if (event.type() == QEvent::KeyPress)
        return takePress(receiver, event);
    if (pressedInScan_.remove(KeyIdOf(event)))
        return true;
    if (held_.empty())
        return false;
    hold(receiver, event);
    return true;
}

bool ScanGuard::takePress(QObject* receiver, const QKeyEvent& event)
{
    bool runStarted = false;
    const std::optional<QString> payload =
        wedge_.press(qint64(event.timestamp()), event.key(), event.text(), &runStarted);
    if (runStarted)
        release();  // the keys before the pause were a person's
    if (payload) {
        dropHeld(KeyIdOf(event));
        emit scanTyped(*payload, receiver);
        return true;
    }
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
        release();  // no scanner's run ends here: a person's Enter
        return false;
    }
    hold(receiver, event);
    return true;
}

void ScanGuard::hold(QObject* receiver, const QKeyEvent& event)
{
    held_.push_back({receiver, std::unique_ptr<QKeyEvent>(event.clone())});
    holdTimer_.start();
}

void ScanGuard::release()
{
    holdTimer_.stop();
    // A key handed on may open a window of its own; what is typed there meanwhile is held anew.
    const std::vector<HeldKey> keys = std::exchange(held_, {});
    for (const HeldKey& key : keys) {
        if (!key.receiver)
            continue;
        const QEvent* outer = std::exchange(passingOn_, key.event.get());
        QCoreApplication::sendEvent(key.receiver, key.event.get());
        passingOn_ = outer;
    }
}

// The scan's keys go nowhere; the releases still to come of those held down go with them.
void ScanGuard::dropHeld(quint32 enterKey)
{
    holdTimer_.stop();
    for (const HeldKey& key : std::as_const(held_)) {
        if (key.event->type() == QEvent::KeyPress)
            pressedInScan_.insert(KeyIdOf(*key.event));
        else
            pressedInScan_.remove(KeyIdOf(*key.event));
    }
    pressedInScan_.insert(enterKey);
    held_.clear();
}
