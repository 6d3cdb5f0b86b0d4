/*
 * Carries bytes between TCP clients and the server's local socket, and spoils the answer to chosen
 * messages. The constructor waits until the port is open on the relay's thread, so port() can be
 * used straight away. Tests arm faults from their own thread; a connection takes the first one in
 * line when its marker comes by, and keeps it until it closes.
 */
#include "tests/store/CutProxy.h"

#include <QLocalSocket>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
// Guards armed_, which the arming thread and the relay thread both change.
QMutex markerMutex;
}

CutProxy::CutProxy(const QString& serverSocket) : serverSocket_(serverSocket)
{
    moveToThread(&thread_);
    thread_.start();
    QMetaObject::invokeMethod(
        this, [this] { listen(); }, Qt::BlockingQueuedConnection);
}

CutProxy::~CutProxy()
{
    // Sockets belong to the relay thread, so the server is deleted there, while its event loop
    // still runs.
    QMetaObject::invokeMethod(
        this, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void CutProxy::cutAfter(const QByteArray& marker)
{
    arm(marker, Fault::Cut);
}

void CutProxy::holdAfter(const QByteArray& marker)
{
    arm(marker, Fault::Hold);
}

void CutProxy::stopAfter(const QByteArray& marker)
{
    arm(marker, Fault::Stop);
}

void CutProxy::arm(const QByteArray& marker, Fault fault)
{
    QMutexLocker lock(&markerMutex);
    armed_.emplace_back(marker, fault);
    // hasCut() starts over with each arming.
    cut_ = false;
}

void CutProxy::listen()
{
    server_ = new QTcpServer;
    server_->listen(QHostAddress::LocalHost);
    port_ = server_->serverPort();
    connect(server_, &QTcpServer::newConnection, server_, [this] {
        while (QTcpSocket* client = server_->nextPendingConnection())
            relay(client);
    });
}

void CutProxy::relay(QTcpSocket* client)
{
    auto* upstream = new QLocalSocket(client);
    // Shared by both directions of one connection; other connections have their own.
    auto fault = std::make_shared<Fault>(Fault::None);
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    connect(upstream, &QLocalSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
    connect(client, &QTcpSocket::readyRead, upstream, [this, client, upstream, fault] {
        const QByteArray data = client->readAll();
        {
            QMutexLocker lock(&markerMutex);
            // The marker must arrive whole within one read.
            if (*fault == Fault::None && !armed_.empty() && data.contains(armed_.front().first)) {
                *fault = armed_.front().second;
                armed_.pop_front();
                if (*fault == Fault::Stop)
                    silent_ = true, cut_ = true;
            }
        }
        upstream->write(data);
        upstream->flush();
    });
    connect(upstream, &QLocalSocket::readyRead, client, [this, client, upstream, fault] {
        const QByteArray data = upstream->readAll();
        if (*fault == Fault::None && !silent_) {
            client->write(data);
            return;
        }
        // Silent without a fault: the answer is dropped, the connection stays.
        if (*fault == Fault::None)
            return;
        // The server has acted on the message: its answer never arrives.
        cut_ = true;
        if (*fault == Fault::Cut) {
            client->abort();
            upstream->abort();
        }
    });
    upstream->connectToServer(serverSocket_);
    upstream->waitForConnected(5000);
}
