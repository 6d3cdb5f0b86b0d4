#pragma once
#include "update/UpdateError.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <functional>

// Blocking HTTP with libcurl on the calling thread, always with time-outs.
// Only http and https are spoken, also across redirects.
namespace HttpClient {

struct Limits {
    long connectSeconds = 5;
    long totalSeconds = 10;  // 0: no overall limit (downloads use the low-speed limit)
    long lowSpeedBytesPerSecond = 0;  // with lowSpeedSeconds: abort a transfer that stalls
    long lowSpeedSeconds = 0;
    qint64 maxBytes = 1 << 20;  // the largest body accepted, declared or received; 0: unlimited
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

// The body was declared or grew larger than Limits::maxBytes: the transfer
// was refused or cut off there.
class ReplyTooLargeError : public UpdateError {
public:
    using UpdateError::UpdateError;
};

// Sends the request and hands each chunk of the body to the sink; a sink
// returning false aborts the transfer. Throws UpdateError when the transfer
// fails (connection, time-out, HTTP error status, an aborting sink) and
// ReplyTooLargeError when the body outgrows the limit.
void Transfer(const Request& request, const std::function<bool(const char*, size_t)>& sink);

}  // namespace HttpClient
