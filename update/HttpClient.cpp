/*
 * Runs one blocking libcurl transfer per call and passes the body on in chunks, so a caller can
 * collect it or write it out without the whole of it being held here. The size limit is kept
 * twice: curl refuses a declared length, and writeChunk counts the bytes that really arrive.
 * Failures leave as UpdateError or ReplyTooLargeError.
 */
#include "update/HttpClient.h"

#include <curl/curl.h>

#include <memory>

namespace HttpClient {

namespace {

struct SinkState {
    const std::function<bool(const char*, size_t)>* sink;
    qint64 received = 0;
    qint64 maxBytes = 0;
    bool tooLarge = false;
};

// Returning a count other than the one received makes curl abort the transfer. The bytes are
// counted before the sink sees them: with a limit of 100 and 90 received, a chunk of 20 is dropped
// whole.
size_t writeChunk(char* data, size_t size, size_t count, void* user)
{
    auto* state = static_cast<SinkState*>(user);
    const size_t bytes = size * count;
    state->received += static_cast<qint64>(bytes);
    if (state->maxBytes > 0 && state->received > state->maxBytes) {
        state->tooLarge = true;
        return 0;
    }
    return (*state->sink)(data, bytes) ? bytes : 0;
}

void initialiseOnce()
{
    // A local static is initialised once even when several threads arrive together.
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

}  // namespace

QByteArray WireUrl(const QString& url)
{
    // "%" is among the characters left alone so that existing escapes are not encoded twice: "a
    // b%20c" becomes "a%20b%20c".
    return url.toUtf8().toPercentEncoding(":/?#[]@!$&'()*+,;=%");
}

void Transfer(const Request& request, const std::function<bool(const char*, size_t)>& sink)
{
    initialiseOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        throw UpdateError(QStringLiteral("curl could not be initialised"));
    const Limits& limits = request.limits;
    const QByteArray urlBytes = WireUrl(request.url);
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
    for (const QByteArray& header : request.headers)
        headers.reset(curl_slist_append(headers.release(), header.constData()));
    SinkState state {&sink, 0, limits.maxBytes};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorBuffer);
    // Keeps curl from using signals for time-outs, which would disturb a program with several
    // threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (headers)
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    // A status of 400 or above becomes an error instead of its error page reaching the sink.
    curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, limits.totalSeconds);
    // A declared Content-Length above the limit is refused before any byte of the body.
    if (limits.maxBytes > 0)
        curl_easy_setopt(curl.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    if (limits.lowSpeedSeconds > 0) {
        curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond);
        curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    }
    if (request.post) {
        curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
        // Without a body given here, curl would ask its read callback for one, which reads
        // standard input by default.
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, "");
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, 0L);
    }
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, writeChunk);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &state);
    const CURLcode result = curl_easy_perform(curl.get());
    if (result == CURLE_OK)
        return;
    // Tested first, because an abort by writeChunk reaches curl only as a general write error.
    if (state.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
        throw ReplyTooLargeError(QStringLiteral("reply larger than %1 bytes").arg(limits.maxBytes));
    const QString detail = QString::fromUtf8(errorBuffer);
    throw UpdateError(detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(result)) : detail);
}

}  // namespace HttpClient
