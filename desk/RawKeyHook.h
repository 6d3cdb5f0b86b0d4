#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

// Scan mode's hold on the keyboard: while hooked, an application-wide filter
// takes every key event meant for the main window or any control in it.
// Presses are swallowed; each taken release goes to the handler with its
// virtual-key code and text. Windows of their own (dialogs, message boxes)
// keep their keyboard.
class RawKeyHook : public QObject {
    Q_OBJECT
public:
    using KeyHandler = std::function<void(int virtualKey, const QString& text)>;

    RawKeyHook(QWidget* mainWindow, KeyHandler handler);
    ~RawKeyHook() override;

    void hook();
    void unhook();
    bool isHooked() const { return hooked_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool belongsToMainWindow(QObject* receiver) const;

    QPointer<QWidget> mainWindow_;
    KeyHandler handler_;
    bool hooked_ = false;
};
