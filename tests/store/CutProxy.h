#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QThread>

#include <atomic>
#include <deque>
#include <utility>

class QLocalSocket;
class QTcpServer;
class QTcpSocket;

// A TCP relay on loopback to the test server's socket, run on a thread of
// its own so that a client blocked in a statement is still served. Armed
// with markers, it passes on the next client message holding the first
// marker, lets the server act on it, and then either drops the connection in
// place of the answer (cutAfter) or keeps the connection and never passes an
// answer again (holdAfter, a server that stopped answering): a statement
// whose ending the client never learns; stopAfter makes the relay silent
// from that message on. Armed faults come one after the other, each on the
// first message that holds its marker. While silent, no connection gets an
// answer, new ones included.
class CutProxy : public QObject {
    Q_OBJECT
public:
    explicit CutProxy(const QString& serverSocket);
    ~CutProxy() override;

    quint16 port() const { return port_; }
    void cutAfter(const QByteArray& marker);
    void holdAfter(const QByteArray& marker);
    void stopAfter(const QByteArray& marker);
    void setSilent(bool silent) { silent_ = silent; }
    // Whether an armed fault has happened.
    bool hasCut() const { return cut_; }

private:
    enum class Fault { None, Cut, Hold, Stop };
    void arm(const QByteArray& marker, Fault fault);
    void listen();
    void relay(QTcpSocket* client);

    QString serverSocket_;
    QThread thread_;
    QTcpServer* server_ = nullptr;
    quint16 port_ = 0;
    std::deque<std::pair<QByteArray, Fault>> armed_;
    std::atomic_bool cut_ = false;
    std::atomic_bool silent_ = false;
};
