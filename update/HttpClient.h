#pragma once
#include <QByteArray>
#include <QString>

#include <functional>

// Blocking HTTP with libcurl on the calling thread, always with time-outs.
namespace HttpClient {

struct Limits {
    long connectSeconds = 5;
    long totalSeconds = 10;          // 0: no overall limit (downloads use the low-speed limit)
    long lowSpeedBytesPerSecond = 0;  // with lowSpeedSeconds: abort a transfer that stalls
    long lowSpeedSeconds = 0;
    qint64 maxBytes = 1 << 20;       // 0: unlimited
};

// Returns an empty text on success, otherwise the error's text. Each chunk of
// the body goes to the sink; a sink returning false aborts the transfer.
QString Transfer(const QString& url, bool post, const Limits& limits,
                 const std::function<bool(const char*, size_t)>& sink);

}  // namespace HttpClient
