/*
 * Stops exceptions at the edge of Qt's event dispatch, which they must not cross. notify catches
 * whatever a handler throws, and ShowCurrentException rethrows it to choose the text by its type.
 */
#include "gui/GuardedApplication.h"

#include "base/AppError.h"
#include "base/ProgramContext.h"
#include "gui/Dialogs.h"

#include <exception>

void ShowErrorBox(const QString& message)
{
    Dialogs::current().message(nullptr, message, ApplicationTitle, QMessageBox::Critical);
}

void ShowCurrentException()
{
    try {
        // Rethrows the exception being handled; with none, a bare throw ends the program through
        // std::terminate.
        throw;
    } catch (const AppError& error) {
        ShowErrorBox(error.message());
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowErrorBox(QString());
    }
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
    }
    // Reports the event as not handled.
    return false;
}
