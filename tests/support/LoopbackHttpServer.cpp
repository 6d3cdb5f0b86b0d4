/*
 * Serves canned HTTP replies from a second thread. The constructor moves the core object to that
 * thread and waits until it listens; from then on each connection's bytes are gathered and parsed
 * there, handed to record() and answered with what responseFor() returns. Recorded requests and
 * configured responses are shared with the test's thread under one mutex. A request is recorded
 * before its answer is written, so a client that holds its reply already finds the request in
 * requests().
 */
#include "tests/support/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

// Lives on the server's thread: accepts connections, reads each request and
// answers it as the owner says.
class LoopbackHttpCore : public QObject {
public:
    // The QTcpServer is a child of this object so that moveToThread() carries it along.
    explicit LoopbackHttpCore(LoopbackHttpServer* owner) : owner_(owner), server_(new QTcpServer(this))
    {
        connect(server_, &QTcpServer::newConnection, this, &LoopbackHttpCore::accept);
    }

    quint16 listen() { return server_->listen(QHostAddress::LocalHost, 0) ? server_->serverPort() : 0; }

private:
    void accept()
    {
        // Takes connections until none is pending, as several may have queued up by the time this
        // runs.
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        }
    }

    void read(QTcpSocket* socket)
    {
        // readyRead can bring any part of a request, so each call appends and parses again from
        // the start until headers and body are complete.
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        // One request per connection: once a socket is answered, later bytes on it are neither
        // recorded nor answered.
        if (headerEnd < 0 || socket->property("answered").toBool())
            return;
        LoopbackHttpServer::Request request;
        // Splitting at the line feed leaves a "\r" on each line, which trimmed() takes off.
        // value() gives an empty text for a missing part instead of failing.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        request.path =
            request.target.left(request.target.indexOf('?') < 0 ? request.target.size() : request.target.indexOf('?'));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // A missing or unreadable length counts as 0. The 4 is the blank line's "\r\n\r\n": with
        // headerEnd 100 and length 20, the request is complete at 124 bytes.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer.size() - headerEnd - 4 < length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        // buffer refers into this hash and must not be used after the removal; the body has been
        // copied out above.
        buffers_.remove(socket);
        socket->setProperty("answered", true);
        owner_->record(request);
        answer(socket, owner_->responseFor(request.path));
    }

    static void answer(QTcpSocket* socket, const LoopbackHttpServer::Response& response)
    {
        using Mode = LoopbackHttpServer::Response::Mode;
        if (response.mode == Mode::NeverAnswer)
            return;
        if (response.mode == Mode::Close) {
            socket->abort();
            return;
        }
        // A declared length wins over the real size: a 10-byte body declared as 100 leaves the
        // client 90 bytes short when the connection closes.
        const qint64 declared = response.declaredLength >= 0 ? response.declaredLength : response.body.size();
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
        head += "Content-Type: " + response.contentType + "\r\n";
        if (response.mode != Mode::Endless || response.declaredLength >= 0)
            head += "Content-Length: " + QByteArray::number(declared) + "\r\n";
        if (response.mode == Mode::Answer || response.mode == Mode::Endless)
            head += "Connection: close\r\n";
        head += "\r\n";
        socket->write(head);
        if (response.mode == Mode::Endless) {
            sendZerosForever(socket);
            return;
        }
        if (response.mode == Mode::Stall) {
            socket->write(response.body.left(response.stallAfterBytes));
            return;
        }
        socket->write(response.body);
        // Closes only after the queued bytes are sent, where abort() would drop them.
        socket->disconnectFromHost();
    }

    // Keeps a few chunks queued until the client closes the connection.
    static void sendZerosForever(QTcpSocket* socket)
    {
        static const QByteArray chunk(256 * 1024, '\0');
        const auto refill = [socket] {
            // Tops up only below 512 KiB, so at most 768 KiB wait in memory however slowly the
            // client reads.
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 2 * chunk.size())
                socket->write(chunk);
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, refill);
        // The first chunks are queued here; after that, bytesWritten keeps the refilling going.
        refill();
    }

    LoopbackHttpServer* owner_;
    QTcpServer* server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

LoopbackHttpServer::LoopbackHttpServer()
{
    defaultResponse_.status = 404;
    defaultResponse_.body = "not found";
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("LoopbackHttpServer"));
    thread_->start();
    core_ = new LoopbackHttpCore(this);
    core_->moveToThread(thread_);
    // Blocks until the core listens, so port_ is set before the constructor returns. The move has
    // to come first: a blocking call to an object on the calling thread would deadlock.
    QMetaObject::invokeMethod(
        core_, [this] { port_ = core_->listen(); }, Qt::BlockingQueuedConnection);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The core and its sockets have to be deleted on their own thread, while its event loop still
    // runs, hence before quit().
    QMetaObject::invokeMethod(
        core_, [this] { delete core_; }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    delete thread_;
}

QString LoopbackHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

void LoopbackHttpServer::setResponse(const QByteArray& path, const Response& response)
{
    QMutexLocker lock(&mutex_);
    responses_.insert(path, response);
}

void LoopbackHttpServer::setJson(const QByteArray& path, const QByteArray& json)
{
    Response response;
    response.body = json;
    response.contentType = "application/json;charset=UTF-8";
    setResponse(path, response);
}

void LoopbackHttpServer::setDefaultResponse(const Response& response)
{
    QMutexLocker lock(&mutex_);
    defaultResponse_ = response;
}

QList<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    QMutexLocker lock(&mutex_);
    return requests_;
}

void LoopbackHttpServer::clearRequests()
{
    QMutexLocker lock(&mutex_);
    requests_.clear();
}

// Called on the server's thread; returns a copy, so the lock is not held while the answer is sent.
LoopbackHttpServer::Response LoopbackHttpServer::responseFor(const QByteArray& path) const
{
    QMutexLocker lock(&mutex_);
    return responses_.value(path, defaultResponse_);
}

void LoopbackHttpServer::record(const Request& request)
{
    QMutexLocker lock(&mutex_);
    requests_.append(request);
}

// Lets the system pick a free port, then closes it. The number holds until something else binds
// the port, so ask for it just before use.
quint16 LoopbackHttpServer::RefusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
