#pragma once
#include <QMessageBox>
#include <QString>

// The window changes the update procedure asks for, in the order it asks.
// Each call returns once the change is made; message() once the operator has
// confirmed the box.
class UpdateView {
public:
    virtual ~UpdateView() = default;
    virtual void setStatus(const QString& text) = 0;
    virtual void setGauge(int progress) = 0;
    virtual void stopTimer() = 0;
    virtual void message(const QString& text, const QString& caption, QMessageBox::Icon icon) = 0;
    // The last step of a successful run: the window is to close.
    virtual void postFinished() = 0;
};
