#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QWidget;

// The desk's local socket. A second start finds a running desk here and asks
// it to come forward; the updater asks it to close. Requests are one line:
// "raise" or "close"; the answer to "close" is "closed" once the main window
// has closed (or "refused").
namespace DeskInstance {

QString ServerName();

// Asks a running desk to come forward. True when one answered.
bool RaiseRunningDesk();

// Asks a running desk to close its main window and waits for its answer.
// True when no desk runs any more (none ran, or it closed).
bool CloseRunningDesk(int timeoutMs);

// Serves the requests for the main window while it lives.
class Server : public QObject {
    Q_OBJECT
public:
    explicit Server(QWidget* mainWindow);
    bool listen();

private:
    void serve();
    QLocalServer* server_;
    QPointer<QWidget> mainWindow_;
};

}  // namespace DeskInstance
