#include "base/DeskInstance.h"

#include "base/ProgramContext.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

namespace DeskInstance {

namespace {

constexpr int kConnectMs = 1000;

QString userName()
{
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? qEnvironmentVariable("USERNAME") : user;
}

// Sends one request; the answer line, or an empty text when no desk answered.
QString ask(const QByteArray& request, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    if (!socket.waitForConnected(kConnectMs))
        return QString();
    socket.write(request + '\n');
    socket.waitForBytesWritten(kConnectMs);
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return socket.state() == QLocalSocket::ConnectedState ? QString() : QStringLiteral("closed");
    }
    return QString::fromUtf8(socket.readLine()).trimmed();
}

}  // namespace

QString ServerName()
{
    const QByteArray key = (ApplicationTitle + u'|' + userName()).toUtf8();
    return QStringLiteral("fphx-") + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16));
}

bool RaiseRunningDesk()
{
    return !ask("raise", kConnectMs).isEmpty();
}

bool CloseRunningDesk(int timeoutMs)
{
    QLocalSocket probe;
    probe.connectToServer(ServerName());
    if (!probe.waitForConnected(kConnectMs))
        return true;
    probe.abort();
    return ask("close", timeoutMs) == QLatin1String("closed");
}

Server::Server(DeskRequests requests, QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)), requests_(std::move(requests))
{
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &Server::serve);
}

bool Server::listen()
{
    if (server_->listen(ServerName()))
        return true;
    QLocalServer::removeServer(ServerName());  // left behind by a desk that crashed
    return server_->listen(ServerName());
}

void Server::serve()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            const QByteArray request = socket->readLine().trimmed();
            if (request == "raise") {
                requests_.raise();
                socket->write("raised\n");
            } else if (request == "close") {
                socket->write(requests_.close() ? "closed\n" : "refused\n");
            }
            socket->flush();
        });
    }
}

}  // namespace DeskInstance
