#pragma once
#include "desk/KeyboardWedge.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

class QKeyEvent;

// Keeps a scanner's typing out of a window that is not the desk's scan field
// (a dialog, a message box, a calendar): every key is held back until its
// pace tells whose it is (KeyboardWedge). A scanner's run, ended by its
// Enter, is taken whole and reported; nothing of it, not even the Enter,
// reaches the window. A person's keys reach their receivers in the order
// typed, once the next key comes after a pause or HoldMs have passed.
class ScanGuard : public QObject {
    Q_OBJECT
public:
    explicit ScanGuard(QObject* parent = nullptr);
    ~ScanGuard() override;

    // How long a key waits for the next before it is passed on as a person's.
    static constexpr int HoldMs = 50;

    // A key event on its way to `receiver`; true when the guard took it (held
    // or part of a scan), false when it goes on to the receiver.
    bool take(QObject* receiver, const QKeyEvent& event);
    // Whether this event is one the guard hands on to its receiver now.
    bool isPassingOn(const QEvent* event) const { return event == passingOn_; }
    // Hands on every key held.
    void release();

signals:
    // A scanner typed this payload into a window of the receiver.
    void scanTyped(const QString& payload, QObject* receiver);

private:
    struct HeldKey {
        QPointer<QObject> receiver;
        std::unique_ptr<QKeyEvent> event;
    };
    bool takePress(QObject* receiver, const QKeyEvent& event);
    void hold(QObject* receiver, const QKeyEvent& event);
    void dropHeld(quint32 enterKey);

    KeyboardWedge wedge_;
    std::vector<HeldKey> held_;
    QSet<quint32> pressedInScan_;  // keys of a scan still down: their releases are the scan's
    QTimer holdTimer_;
    const QEvent* passingOn_ = nullptr;
};

// The keyboard's number of the key: the same for its press and its release,
// whatever the modifiers (Shift turns the quote key's Qt key into another).
quint32 KeyIdOf(const QKeyEvent& event);
