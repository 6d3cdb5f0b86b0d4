#pragma once
// Typing into the desk the way a keyboard (or a scanner) does: a press and a
// release for every key, Shift around capitals and shifted punctuation.
#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>
#include <QWindow>

namespace DeskKeys {

inline void send(QObject* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString& text,
    bool autoRepeat = false)
{
    QKeyEvent event(type, key, modifiers, text, autoRepeat);
    QApplication::sendEvent(target, &event);
}

inline void click(QObject* target, int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    send(target, QEvent::KeyPress, key, modifiers, text);
    send(target, QEvent::KeyRelease, key, modifiers, text);
}

inline void shifted(QObject* target, int key, const QString& text)
{
    send(target, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, QString());
    click(target, key, text, Qt::ShiftModifier);
    send(target, QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, QString());
}

// The Qt key of a character of a US keyboard; 0 when it has none here.
inline int keyOf(QChar c, bool* shift)
{
    *shift = false;
    const ushort u = c.unicode();
    if (u >= 'a' && u <= 'z')
        return Qt::Key_A + (u - 'a');
    if (u >= 'A' && u <= 'Z') {
        *shift = true;
        return Qt::Key_A + (u - 'A');
    }
    if (u >= '0' && u <= '9')
        return Qt::Key_0 + (u - '0');
    switch (u) {
    case ',': return Qt::Key_Comma;
    case '.': return Qt::Key_Period;
    case ' ': return Qt::Key_Space;
    case '-': return Qt::Key_Minus;
    case '"': *shift = true; return Qt::Key_QuoteDbl;
    case '\n': return Qt::Key_Return;
    default: return 0;
    }
}

// Types the text into the target (the window by default) and, when asked, the Enter key.
inline void type(QObject* target, const QString& text, bool enter = false)
{
    for (const QChar c : text) {
        bool shift = false;
        const int key = keyOf(c, &shift);
        if (key == Qt::Key_Return)
            click(target, Qt::Key_Return, QStringLiteral("\r"));
        else if (shift)
            shifted(target, key, QString(c));
        else
            click(target, key, QString(c));
    }
    if (enter)
        click(target, Qt::Key_Return, QStringLiteral("\r"));
}

// Types the text into the target key by key, `gapMs` apart from `startMs` on (event time), then Enter.
inline void typeAtPace(QObject* target, const QString& text, quint64 startMs, int gapMs)
{
    quint64 time = startMs;
    auto send = [&](QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString& typed) {
        QKeyEvent event(type, key, modifiers, typed);
        event.setTimestamp(time);
        QApplication::sendEvent(target, &event);
    };
    for (const QChar c : text + u'\n') {
        bool shift = false;
        const int key = keyOf(c, &shift);
        const QString typed = c == u'\n' ? QStringLiteral("\r") : QString(c);
        send(QEvent::KeyPress, key, shift ? Qt::ShiftModifier : Qt::NoModifier, typed);
        send(QEvent::KeyRelease, key, shift ? Qt::ShiftModifier : Qt::NoModifier, typed);
        time += gapMs;
    }
}

// Where a window system delivers keys: the top-level window.
inline QObject* windowOf(QWidget* widget)
{
    QWindow* window = widget->window()->windowHandle();
    return window ? static_cast<QObject*>(window) : widget->window();
}

}  // namespace DeskKeys
