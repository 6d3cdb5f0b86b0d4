#pragma once
#include "desk/KeyboardWedge.h"
#include "desk/ScanAssembler.h"
#include "desk/ScanGuard.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <tuple>

class QKeyEvent;
class QWidget;

// Scan mode's hold on the keyboard: while active, an application-wide filter
// takes every key event meant for the desk window or any control in it and
// puts the payload together (ScanAssembler). A message box that the desk
// shows while scanning (showMessageBox) keeps only the keys a person answers
// it with.
//
// While it watches the desk window instead (manual entry, or while a form of
// the desk is open), the keys reach that window as usual and the capture only
// tells a scanner's typing by its pace (KeyboardWedge).
//
// Either way, the keys of every other window of the program (dialogs, message
// boxes, the calendar of a date picker) pass a ScanGuard: a scanner's typing
// never reaches them and is reported instead (payloadTypedIntoWindow).
class ScanKeyboardCapture : public QObject {
    Q_OBJECT
public:
    explicit ScanKeyboardCapture(QWidget* deskWindow);
    ~ScanKeyboardCapture() override;

    void start();
    void stop();
    bool isActive() const { return mode_ == Mode::Capturing; }
    // Stops taking keys and watches the window's (and its controls') typing;
    // with no window, only the other windows' keys are guarded.
    void watch(QWidget* window);

    // While the desk's message box is open, the keys sent to it go to the
    // scan too, except the keys that answer a box (Enter, Escape, Space, Tab)
    // when no scan is under way: a key that comes within ScanKeyGapMs of the
    // previous key of a scan belongs to the scan, as a scanner types.
    void setMessageBoxOpen(bool open);
    bool isMessageBoxOpen() const { return messageBoxOpen_; }
    static constexpr unsigned long ScanKeyGapMs = 100;
    // Shows a box of the desk through `show`, the scanner's keys still going to the scan.
    void showMessageBox(const std::function<void()>& show);

    // The text typed since the last payload.
    const QString& pendingText() const { return assembler_.pendingText(); }

signals:
    void payloadCompleted(const QString& payload);
    // While watching: a key begins a run of typing, before the window gets it.
    void watchedRunStarted();
    // While watching: a scanner typed this payload into the window; its Enter was kept from the window.
    void payloadTypedWhileWatching(const QString& payload);
    // A scanner typed this payload into another window (a dialog, a message
    // box, a drop-down), which got none of its keys.
    void payloadTypedIntoWindow(const QString& payload, QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Mode { Off, Capturing, Watching };
    bool watchKey(QObject* watched, const QKeyEvent& key);
    bool guardKey(QObject* watched, const QKeyEvent& key);
    bool passedOnFromLastWatched(QObject* watched, const QKeyEvent& key) const;
    bool belongsTo(QObject* receiver, const QWidget* window) const;
    bool belongsToDeskWindow(QObject* receiver) const { return belongsTo(receiver, deskWindow_); }
    bool belongsToMessageBox(QObject* receiver) const;
    bool answersMessageBox(const QKeyEvent& key) const;

    QPointer<QWidget> deskWindow_;
    QPointer<QWidget> watchedWindow_;
    ScanAssembler assembler_;
    KeyboardWedge wedge_;
    ScanGuard guard_;
    Mode mode_ = Mode::Off;
    std::tuple<const QKeyEvent*, int, quint64> lastWatched_ {};
    QPointer<QObject> lastWatchedReceiver_;
    bool messageBoxOpen_ = false;
    unsigned long lastScanKeyTime_ = 0;  // the event time of the last press taken
    bool scanKeyTaken_ = false;
};
