#pragma once
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;
class QLocalSocket;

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
// destroys it and a close request finds no desk. Made without requests, it
// holds the name and keeps what comes in until serve() is given them.
class Server : public QObject {
    Q_OBJECT
public:
    explicit Server(QObject* parent = nullptr);
    explicit Server(DeskRequests requests, QObject* parent = nullptr);
    ~Server() override;

    // Takes the name, also from a desk that crashed and left it behind.
    bool listen();

    // Takes the name for this process unless another desk holds it; that desk
    // is then asked to come forward and the result is false. The claim is a
    // lock file, so two desks started together cannot both run, and a desk
    // that crashed holds nothing. True also when the name cannot be served.
    bool claim();

    // Answers the requests that came in so far and every later one.
    void serve(DeskRequests requests);

private:
    void serveWaiting();
    void serveSocket(QLocalSocket* socket);
    QLocalServer* server_;
    std::unique_ptr<QLockFile> lock_;
    DeskRequests requests_;
    bool serving_ = false;
};

}  // namespace DeskInstance
