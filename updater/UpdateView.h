#pragma once
#include <QString>

// The window changes the update procedure asks for, in the order it asks.
// Each call returns once the change is made; message() once the operator has
// confirmed the box.
class UpdateView {
public:
    // The icon of a message box: none, or the stop sign of an error.
    enum class Icon { None, Error };

    virtual ~UpdateView() = default;
    virtual void setStatus(const QString& text) = 0;
    virtual void setGauge(int progress) = 0;
    // The gauge stops moving and stands where it is.
    virtual void stopGauge() = 0;
    virtual void message(const QString& text, const QString& caption, Icon icon) = 0;
    // The last step of a run that started the desk again: the window is to close.
    virtual void finish() = 0;
    // A line for the program folder's daily log.
    virtual void log(const QString& text) = 0;
};
