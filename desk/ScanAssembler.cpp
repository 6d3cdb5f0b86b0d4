#include "desk/ScanAssembler.h"

#include <qnamespace.h>

#include <algorithm>
#include <array>

namespace {

// Keys that a keyboard sends with an extra prefix byte; a scanner sends none of them.
bool isExtended(int qtKey, bool keypad)
{
    switch (qtKey) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Menu:
    case Qt::Key_Print:
    case Qt::Key_NumLock: return true;
    case Qt::Key_Slash: return keypad;
    default: return false;
    }
}

constexpr std::array PunctuationKeys = {
    Qt::Key_Semicolon,
    Qt::Key_Colon,
    Qt::Key_Equal,
    Qt::Key_Plus,
    Qt::Key_Comma,
    Qt::Key_Less,
    Qt::Key_Minus,
    Qt::Key_Underscore,
    Qt::Key_Period,
    Qt::Key_Greater,
    Qt::Key_Slash,
    Qt::Key_Question,
    Qt::Key_QuoteLeft,
    Qt::Key_AsciiTilde,
    Qt::Key_BracketLeft,
    Qt::Key_BraceLeft,
    Qt::Key_Backslash,
    Qt::Key_Bar,
    Qt::Key_BracketRight,
    Qt::Key_BraceRight,
    Qt::Key_Apostrophe,
    Qt::Key_QuoteDbl,
    Qt::Key_Exclam,
    Qt::Key_At,
    Qt::Key_NumberSign,
    Qt::Key_Dollar,
    Qt::Key_Percent,
    Qt::Key_AsciiCircum,
    Qt::Key_Ampersand,
    Qt::Key_Asterisk,
    Qt::Key_ParenLeft,
    Qt::Key_ParenRight,
};

constexpr std::array ControlKeys = {
    Qt::Key_Backspace,
    Qt::Key_Tab,
    Qt::Key_Backtab,
    Qt::Key_Return,
    Qt::Key_Enter,
    Qt::Key_Shift,
    Qt::Key_Control,
    Qt::Key_Alt,
    Qt::Key_Pause,
    Qt::Key_CapsLock,
    Qt::Key_Escape,
    Qt::Key_Space,
};

bool isOneOf(int qtKey, const auto& keys)
{
    return std::find(keys.begin(), keys.end(), qtKey) != keys.end();
}

// The keys of a keyboard's main block and keypad: letters, digits, punctuation, F1-F24 and the controls.
bool isScanKey(int qtKey, bool keypad)
{
    if (isExtended(qtKey, keypad))
        return false;
    return (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) ||
        (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) || isOneOf(qtKey, ControlKeys) || isOneOf(qtKey, PunctuationKeys);
}

// What a key types when its event carries no text: letters lower-case, digits, and a few signs.
QString untypedText(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return QString(QChar(u'a' + (qtKey - Qt::Key_A)));
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || qtKey == Qt::Key_Space)
        return QString(QChar(qtKey));
    switch (qtKey) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return QStringLiteral("\t");
    case Qt::Key_Comma:
    case Qt::Key_Less: return QStringLiteral(",");
    case Qt::Key_Period:
    case Qt::Key_Greater: return QStringLiteral(".");
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return QStringLiteral("-");
    default: return QString();
    }
}

}  // namespace

bool ScanAssembler::press(quint32 keyId, int qtKey, bool keypad, const QString& text)
{
    if (!isScanKey(qtKey, keypad))
        return false;
    pressed_.insert(keyId, {qtKey, text});
    return true;
}

bool ScanAssembler::release(quint32 keyId)
{
    const auto found = pressed_.constFind(keyId);
    if (found == pressed_.constEnd())
        return false;
    const Key key = *found;
    pressed_.erase(found);
    take(key);
    return true;
}

void ScanAssembler::clear()
{
    pending_.clear();
}

void ScanAssembler::take(const Key& key)
{
    if (key.qtKey == Qt::Key_Return || key.qtKey == Qt::Key_Enter) {
        const QString payload = pending_;
        pending_.clear();
        emit payloadCompleted(payload);
        return;
    }
    if (key.qtKey == Qt::Key_Backspace) {
        pending_.chop(1);
        return;
    }
    const QString typed = key.text.isEmpty() ? untypedText(key.qtKey) : key.text;
    if (typed.isEmpty() || (typed[0].unicode() < 32 && typed != u"\t"))
        return;
    pending_ += typed;
}
