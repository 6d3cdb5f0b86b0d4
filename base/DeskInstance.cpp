#include "base/DeskInstance.h"

#include "base/ProgramContext.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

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
    return QStringLiteral("fphx-") +
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16));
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

Server::Server(QObject* parent) : QObject(parent), server_(new QLocalServer(this))
{
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &Server::serveWaiting);
}

Server::Server(DeskRequests requests, QObject* parent) : Server(parent)
{
    requests_ = std::move(requests);
    serving_ = true;
}

Server::~Server() = default;

bool Server::listen()
{
    if (server_->listen(ServerName()))
        return true;
    QLocalServer::removeServer(ServerName());  // left behind by a desk that crashed
    return server_->listen(ServerName());
}

bool Server::claim()
{
    lock_ = std::make_unique<QLockFile>(QDir::temp().filePath(ServerName() + QStringLiteral(".lock")));
    lock_->setStaleLockTime(0);  // stale only when the desk that took it is gone
    const bool taken = lock_->tryLock(0);
    if (taken || lock_->error() != QLockFile::LockFailedError) {
        // Ours, or no lock can be taken in the temp folder at all: this desk runs.
        listen();
        return true;
    }
    lock_.reset();
    QLocalSocket running;
    running.connectToServer(ServerName());
    if (running.waitForConnected(kConnectMs)) {
        // Answered once that desk's window exists; this process need not wait for it.
        running.write("raise\n");
        running.waitForBytesWritten(kConnectMs);
    }
    return false;
}

void Server::serve(DeskRequests requests)
{
    requests_ = std::move(requests);
    serving_ = true;
    serveWaiting();
}

void Server::serveWaiting()
{
    if (!serving_)
        return;
    while (QLocalSocket* socket = server_->nextPendingConnection())
        serveSocket(socket);
}

void Server::serveSocket(QLocalSocket* socket)
{
    auto answer = [this, socket] {
        while (socket->canReadLine()) {
            const QByteArray request = socket->readLine().trimmed();
            if (request == "raise") {
                requests_.raise();
                socket->write("raised\n");
            } else if (request == "close") {
                socket->write(requests_.close() ? "closed\n" : "refused\n");
            }
            socket->flush();
        }
    };
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, answer);
    answer();  // what came in while the desk was not serving yet
}

}  // namespace DeskInstance
