#pragma once
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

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

// What the running desk does on a request: come forward, and close its main
// window (true when it closed).
struct DeskRequests {
    std::function<void()> raise;
    std::function<bool()> close;
};

// Serves the requests while it lives; once the window is gone, the owner
// destroys it and a close request finds no desk.
class Server : public QObject {
    Q_OBJECT
public:
    explicit Server(DeskRequests requests, QObject* parent = nullptr);
    bool listen();

private:
    void serve();
    QLocalServer* server_;
    DeskRequests requests_;
};

}  // namespace DeskInstance
