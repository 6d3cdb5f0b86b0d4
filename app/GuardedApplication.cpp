#include "app/GuardedApplication.h"

#include "app/Dialogs.h"
#include "app/ProcessValues.h"
#include "store/StoreError.h"

#include <exception>

void ShowErrorBox(const QString& message)
{
    Dialogs::current().message(nullptr, message, ApplicationTitle, QMessageBox::Critical);
}

void ShowCurrentException()
{
    try {
        throw;
    } catch (const StoreError& error) {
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
    return false;
}
