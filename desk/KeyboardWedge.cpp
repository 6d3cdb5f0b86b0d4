#include "desk/KeyboardWedge.h"

#include <qnamespace.h>

std::optional<QString> KeyboardWedge::press(qint64 timeMs, int qtKey, const QString& text, bool* runStarted)
{
    const bool newRun = !lastPress_ || timeMs - *lastPress_ >= MaximumGapMs;
    lastPress_ = timeMs;
    if (runStarted)
        *runStarted = newRun;
    if (newRun) {
        run_.clear();
        characters_ = 0;
    }
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) {
        const bool scanned = !newRun && characters_ >= MinimumLength;
        const QString payload = run_;
        run_.clear();
        characters_ = 0;
        lastPress_.reset();
        return scanned ? std::optional<QString>(payload) : std::nullopt;
    }
    if (qtKey == Qt::Key_Backspace) {
        run_.chop(1);
        return std::nullopt;
    }
    if (!text.isEmpty() && text[0].unicode() >= 32 && text[0].unicode() != 127) {
        run_ += text;
        ++characters_;
    }
    return std::nullopt;
}
