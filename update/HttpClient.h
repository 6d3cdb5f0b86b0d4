#pragma once
#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <functional>

// Blocking HTTP with libcurl on the calling thread, always with time-outs.
// Only http and https are spoken, also across redirects.
namespace HttpClient {

struct Limits {
    long connectSeconds = 5;
    long totalSeconds = 10;           // 0: no overall limit (downloads use the low-speed limit)
    long lowSpeedBytesPerSecond = 0;  // with lowSpeedSeconds: abort a transfer that stalls
    long lowSpeedSeconds = 0;
    qint64 maxBytes = 1 << 20;        // 0: unlimited
};

struct Request {
    QString url;
    bool post = false;  // a POST with an empty form, otherwise a GET
    Limits limits;
    QByteArrayList headers;  // "Name: value"
};

// The URL as the request line carries it: characters that cannot stand in a
// URL (blanks, controls, non-ASCII) are percent-encoded; everything else,
// "&", "=", "%" and "?" among it, is sent as it stands.
QByteArray WireUrl(const QString& url);

// Returns an empty text on success, otherwise the error's text. Each chunk of
// the body goes to the sink; a sink returning false aborts the transfer.
QString Transfer(const Request& request, const std::function<bool(const char*, size_t)>& sink);

}  // namespace HttpClient
