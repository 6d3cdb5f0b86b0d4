#pragma once
#include <QChar>
#include <QHash>
#include <QString>

#include <optional>

// The scanner's keys in the virtual-key codes the scan rule is written in:
// A-Z 65-90, digits 48-57, Enter 13, Shift 16, comma 188, full stop 190, ...
namespace VirtualKey {
constexpr int Backspace = 8;
constexpr int Tab = 9;
constexpr int Enter = 13;
constexpr int Shift = 16;
}

// The virtual-key code of a Qt key, ignoring modifiers other than the keypad;
// nothing for an extended key (arrows, Insert, Delete, Home, End, page keys,
// right-hand Ctrl and Alt, keypad "/") or a key without a code. Keypad Enter
// is Enter: scanners may be set to end a payload with it.
std::optional<int> VirtualKeyOf(int qtKey, bool keypad);

// The character a key puts into the hidden memo: the text of the event, or
// for keys without text the character of the key itself.
QString TypedText(int virtualKey, const QString& eventText);

// A key that scanning takes: its code, and the text its press typed (the
// press carries the Shift state, which may be gone by the release).
struct ScanKey {
    int virtualKey;
    QString text;
};

// The keys pressed and not yet released, by the keyboard's own key number.
// Every release of a seen press is taken once, auto-repeated or not; a
// release whose press was never seen (the Enter that closed a dialog) is not.
class PressedScanKeys {
public:
    void press(quint32 keyId, int virtualKey, const QString& text);
    // The press's key, or nothing when its press was not seen.
    std::optional<ScanKey> release(quint32 keyId);

private:
    QHash<quint32, ScanKey> pressed_;
};

// The rule that turns each taken key into one character of the scan buffer. A
// released Shift only marks the next key as shifted; a letter without
// pending Shift is stored lower-case, every other key as its code.
class ScanKeyRule {
public:
    // The character to append, or nothing for Shift itself.
    std::optional<QChar> take(int virtualKey);
    bool shiftPending() const { return shiftPending_; }

private:
    bool shiftPending_ = false;
};

// One complete scan: the buffer ends with a carriage return and holds no earlier one.
bool IsScanComplete(const QString& scanBuffer);
