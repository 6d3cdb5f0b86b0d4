#include "desk/ScanKeys.h"

#include <qnamespace.h>

#include <unordered_map>

namespace {

// Keys whose Windows release carries the E0 prefix, so their flags are not exactly 1.
bool isExtended(int qtKey, bool keypad)
{
    switch (qtKey) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_Insert: case Qt::Key_Delete: case Qt::Key_Home: case Qt::Key_End:
    case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_AltGr: case Qt::Key_Meta: case Qt::Key_Menu:
    case Qt::Key_Print: case Qt::Key_NumLock:
        return true;
    case Qt::Key_Slash:
        return keypad;
    default:
        return false;
    }
}

// The codes of the punctuation keys of a US keyboard, shifted or not.
const std::unordered_map<int, int>& punctuationKeys()
{
    static const std::unordered_map<int, int> keys = {
        {Qt::Key_Semicolon, 186}, {Qt::Key_Colon, 186},      {Qt::Key_Equal, 187},
        {Qt::Key_Plus, 187},      {Qt::Key_Comma, 188},      {Qt::Key_Less, 188},
        {Qt::Key_Minus, 189},     {Qt::Key_Underscore, 189}, {Qt::Key_Period, 190},
        {Qt::Key_Greater, 190},   {Qt::Key_Slash, 191},      {Qt::Key_Question, 191},
        {Qt::Key_QuoteLeft, 192}, {Qt::Key_AsciiTilde, 192}, {Qt::Key_BracketLeft, 219},
        {Qt::Key_BraceLeft, 219}, {Qt::Key_Backslash, 220},  {Qt::Key_Bar, 220},
        {Qt::Key_BracketRight, 221}, {Qt::Key_BraceRight, 221}, {Qt::Key_Apostrophe, 222},
        {Qt::Key_QuoteDbl, 222},  {Qt::Key_Exclam, 49},      {Qt::Key_At, 50},
        {Qt::Key_NumberSign, 51}, {Qt::Key_Dollar, 52},      {Qt::Key_Percent, 53},
        {Qt::Key_AsciiCircum, 54}, {Qt::Key_Ampersand, 55},  {Qt::Key_Asterisk, 56},
        {Qt::Key_ParenLeft, 57},  {Qt::Key_ParenRight, 48},
    };
    return keys;
}

const std::unordered_map<int, int>& keypadKeys()
{
    static const std::unordered_map<int, int> keys = {
        {Qt::Key_Asterisk, 106}, {Qt::Key_Plus, 107}, {Qt::Key_Minus, 109}, {Qt::Key_Period, 110},
        {Qt::Key_Comma, 110},
    };
    return keys;
}

}  // namespace

std::optional<int> VirtualKeyOf(int qtKey, bool keypad)
{
    if (isExtended(qtKey, keypad))
        return std::nullopt;
    if (keypad && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return 96 + (qtKey - Qt::Key_0);
    if (keypad) {
        const auto found = keypadKeys().find(qtKey);
        if (found != keypadKeys().end())
            return found->second;
    }
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        || qtKey == Qt::Key_Space)
        return qtKey;
    switch (qtKey) {
    case Qt::Key_Backspace: return VirtualKey::Backspace;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VirtualKey::Tab;
    case Qt::Key_Return: case Qt::Key_Enter: return VirtualKey::Enter;
    case Qt::Key_Shift: return VirtualKey::Shift;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    default: break;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    const auto found = punctuationKeys().find(qtKey);
    if (found != punctuationKeys().end())
        return found->second;
    return std::nullopt;
}

QString TypedText(int virtualKey, const QString& eventText)
{
    if (virtualKey == VirtualKey::Enter)
        return QStringLiteral("\n");
    if (virtualKey == VirtualKey::Backspace)
        return QString(QChar(VirtualKey::Backspace));
    if (!eventText.isEmpty())
        return eventText;
    if (virtualKey >= 65 && virtualKey <= 90)
        return QString(QChar(virtualKey + 32));
    if ((virtualKey >= 48 && virtualKey <= 57) || virtualKey == 32 || virtualKey == VirtualKey::Tab)
        return QString(QChar(virtualKey));
    if (virtualKey >= 96 && virtualKey <= 105)
        return QString(QChar(u'0' + (virtualKey - 96)));
    switch (virtualKey) {
    case 188: return QStringLiteral(",");
    case 190: case 110: return QStringLiteral(".");
    case 189: case 109: return QStringLiteral("-");
    default: return QString();
    }
}

void PressedScanKeys::press(quint32 keyId, int virtualKey, const QString& text)
{
    pressed_.insert(keyId, {virtualKey, text});
}

std::optional<ScanKey> PressedScanKeys::release(quint32 keyId)
{
    const auto found = pressed_.constFind(keyId);
    if (found == pressed_.constEnd())
        return std::nullopt;
    const ScanKey key = *found;
    pressed_.erase(found);
    return key;
}

std::optional<QChar> ScanKeyRule::take(int virtualKey)
{
    if (virtualKey == VirtualKey::Shift) {
        shiftPending_ = true;
        return std::nullopt;
    }
    const bool letter = virtualKey >= 65 && virtualKey <= 90;
    const QChar stored = (shiftPending_ || !letter) ? QChar(virtualKey) : QChar(virtualKey + 32);
    shiftPending_ = false;
    return stored;
}

bool IsScanComplete(const QString& scanBuffer)
{
    const qsizetype p = scanBuffer.indexOf(QChar(VirtualKey::Enter));
    return p >= 0 && p == scanBuffer.size() - 1;
}
