#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QThread>

#include <atomic>

class QLocalSocket;
class QTcpServer;
class QTcpSocket;

// A TCP relay on loopback to the test server's socket, run on a thread of
// its own so that a client blocked in a statement is still served. Armed
// with a marker, it passes on the next client message holding the marker,
// lets the server act on it, and then drops the connection in place of the
// answer: a statement whose ending the client never learns.
class CutProxy : public QObject {
    Q_OBJECT
public:
    explicit CutProxy(const QString& serverSocket);
    ~CutProxy() override;

    quint16 port() const { return port_; }
    void cutAfter(const QByteArray& marker);
    // Whether the armed cut has happened.
    bool hasCut() const { return cut_; }

private:
    void listen();
    void relay(QTcpSocket* client);

    QString serverSocket_;
    QThread thread_;
    QTcpServer* server_ = nullptr;
    quint16 port_ = 0;
    QByteArray marker_;
    std::atomic_bool cut_ = false;
};
