#pragma once
#include "desk/ScanKeys.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

// Scan mode's hold on the keyboard: while active, an application-wide filter
// takes every key event meant for the desk window or any control in it. Each
// release of a key whose press it saw goes to the handler with the key's
// virtual-key code and the text of its press (see PressedScanKeys). Windows
// of their own (dialogs, message boxes) keep their keyboard.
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
    PressedScanKeys pressed_;
    bool active_ = false;
};
