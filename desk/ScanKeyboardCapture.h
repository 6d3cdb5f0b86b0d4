#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

// Scan mode's hold on the keyboard: while active, an application-wide filter
// takes every key event meant for the desk window or any control in it.
// Presses are swallowed; each taken release goes to the handler with its
// virtual-key code and text. Windows of their own (dialogs, message boxes)
// keep their keyboard.
class ScanKeyboardCapture : public QObject {
    Q_OBJECT
public:
    using KeyHandler = std::function<void(int virtualKey, const QString& text)>;

    ScanKeyboardCapture(QWidget* deskWindow, KeyHandler handler);
    ~ScanKeyboardCapture() override;

    void start();
    void stop();
    bool isActive() const { return active_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool belongsToDeskWindow(QObject* receiver) const;

    QPointer<QWidget> deskWindow_;
    KeyHandler handler_;
    bool active_ = false;
};

// The virtual-key code of a key release that scanning takes; nothing for a
// press, an auto-repeat or a key without a code (see VirtualKeyOf).
std::optional<int> TakenVirtualKey(const QKeyEvent& event);
