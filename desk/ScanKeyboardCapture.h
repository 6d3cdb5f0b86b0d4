#pragma once
#include "desk/ScanKeys.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QKeyEvent;
class QWidget;

// Scan mode's hold on the keyboard: while active, an application-wide filter
// takes every key event meant for the desk window or any control in it. Each
// release of a key whose press it saw goes to the handler with the key's
// virtual-key code and the text of its press (see PressedScanKeys). Windows
// of their own (dialogs, message boxes) keep their keyboard, except a message
// box that the desk shows while scanning (setMessageBoxOpen): it keeps only
// the keys a person answers it with.
class ScanKeyboardCapture : public QObject {
    Q_OBJECT
public:
    using KeyHandler = std::function<void(int virtualKey, const QString& text)>;

    ScanKeyboardCapture(QWidget* deskWindow, KeyHandler handler);
    ~ScanKeyboardCapture() override;

    void start();
    void stop();
    bool isActive() const { return active_; }

    // While the desk's message box is open, the keys sent to it go to the
    // scan too, except the keys that answer a box (Enter, Escape, Space, Tab)
    // when no scan is under way: a key that comes within ScanKeyGapMs of the
    // previous key of a scan belongs to the scan, as a scanner types.
    void setMessageBoxOpen(bool open);
    bool isMessageBoxOpen() const { return messageBoxOpen_; }
    static constexpr unsigned long ScanKeyGapMs = 100;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool belongsToDeskWindow(QObject* receiver) const;
    bool belongsToMessageBox(QObject* receiver) const;
    bool answersMessageBox(const QKeyEvent& key) const;

    QPointer<QWidget> deskWindow_;
    KeyHandler handler_;
    PressedScanKeys pressed_;
    bool active_ = false;
    bool messageBoxOpen_ = false;
    unsigned long lastScanKeyTime_ = 0;  // the event time of the last press taken
    bool scanKeyTaken_ = false;
};
