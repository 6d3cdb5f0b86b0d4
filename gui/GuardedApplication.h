#pragma once
#include <QApplication>

// An exception that escapes an event handler is shown in the standard error
// box with its message, and the program goes on.
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

// The standard error box.
void ShowErrorBox(const QString& message);
// Shows the exception being handled in the standard error box; call it only
// inside a catch block.
void ShowCurrentException();
