#pragma once
#include <QHash>
#include <QObject>
#include <QString>

// Puts a scanner's payload together from its key events, without widgets.
// A key counts once, when it is released, with the text of its press (the
// press carries the Shift state, which may be gone by the release); a key
// pressed again before its release (auto-repeat) counts again at the next
// release. A release whose press was not seen (the Enter that closed a
// dialog) counts for nothing. Enter or keypad Enter completes the payload;
// Backspace takes back the last character.
class ScanAssembler : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A key went down. `keyId` is the keyboard's own number of the key, the
    // same for its press and its release. False for keys a scanner never
    // sends (arrows, Insert, Delete, Home, End, page keys, keypad "/", ...),
    // which the scan ignores.
    bool press(quint32 keyId, int qtKey, bool keypad, const QString& text);
    // A key came up; false when its press was not taken.
    bool release(quint32 keyId);

    // The text typed since the last completed payload.
    const QString& pendingText() const { return pending_; }
    void clear();

signals:
    // The text typed before Enter, without the Enter.
    void payloadCompleted(const QString& payload);

private:
    struct Key {
        int qtKey;
        QString text;
    };
    void take(const Key& key);

    QHash<quint32, Key> pressed_;
    QString pending_;
};
