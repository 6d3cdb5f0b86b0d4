#include "tests/store/CutProxy.h"

#include <QLocalSocket>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
QMutex markerMutex;
}

CutProxy::CutProxy(const QString& serverSocket) : serverSocket_(serverSocket)
{
    moveToThread(&thread_);
    thread_.start();
    QMetaObject::invokeMethod(this, [this] { listen(); }, Qt::BlockingQueuedConnection);
}

CutProxy::~CutProxy()
{
    QMetaObject::invokeMethod(this, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void CutProxy::cutAfter(const QByteArray& marker)
{
    QMutexLocker lock(&markerMutex);
    marker_ = marker;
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
    auto cutting = std::make_shared<bool>(false);
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    connect(upstream, &QLocalSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
    connect(client, &QTcpSocket::readyRead, upstream, [this, client, upstream, cutting] {
        const QByteArray data = client->readAll();
        {
            QMutexLocker lock(&markerMutex);
            if (!marker_.isEmpty() && data.contains(marker_)) {
                marker_.clear();
                *cutting = true;
            }
        }
        upstream->write(data);
        upstream->flush();
    });
    connect(upstream, &QLocalSocket::readyRead, client, [this, client, upstream, cutting] {
        const QByteArray data = upstream->readAll();
        if (!*cutting) {
            client->write(data);
            return;
        }
        // The server has acted on the message: its answer never arrives.
        cut_ = true;
        client->abort();
        upstream->abort();
    });
    upstream->connectToServer(serverSocket_);
    upstream->waitForConnected(5000);
}
