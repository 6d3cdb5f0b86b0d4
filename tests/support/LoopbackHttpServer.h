#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

class QThread;
class LoopbackHttpCore;

// A small HTTP/1.1 server on 127.0.0.1 for tests, running on a thread of its
// own so that blocking clients on the test's thread can reach it. Answers by
// path (the request target without its query); records every request.
class LoopbackHttpServer {
public:
    struct Request {
        QByteArray method;
        QByteArray target;  // path and query exactly as the request line carried them
        QByteArray path;  // the target up to "?"
        QMap<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;
    };

    struct Response {
        enum class Mode {
            Answer,  // status line, headers and body
            NeverAnswer,  // read the request, then stay silent with the connection open
            Stall,  // announce the whole body, send stallAfterBytes of it, then stay silent
            Close,  // close the connection without a word
            Endless,  // announce declaredLength (no length when -1), then send zeros until the client goes away
        };
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/octet-stream";
        Mode mode = Mode::Answer;
        qint64 stallAfterBytes = 0;
        qint64 declaredLength = -1;  // the Content-Length announced; -1: the body's own size
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    quint16 port() const { return port_; }
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

    void setResponse(const QByteArray& path, const Response& response);
    void setJson(const QByteArray& path, const QByteArray& json);
    // For paths without an answer of their own; 404 unless set.
    void setDefaultResponse(const Response& response);

    QList<Request> requests() const;
    void clearRequests();

    // A loopback port on which nothing listens: connections are refused.
    static quint16 RefusedPort();

private:
    friend class LoopbackHttpCore;
    Response responseFor(const QByteArray& path) const;
    void record(const Request& request);

    mutable QMutex mutex_;
    QMap<QByteArray, Response> responses_;
    Response defaultResponse_;
    QList<Request> requests_;
    QThread* thread_ = nullptr;
    LoopbackHttpCore* core_ = nullptr;
    quint16 port_ = 0;
};
