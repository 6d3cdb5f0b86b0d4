/*
 * Fetches files over HTTP, either onto disk or into memory. Both ways give HttpClient::Transfer a
 * callback that takes the body piece by piece, and both turn a failed request into a return value
 * instead of an exception. DownloadFile writes through QSaveFile, so the target path changes only
 * at commit().
 */
#include "updater/PackageDownload.h"

#include "base/DecimalInteger.h"
#include "base/IniFile.h"
#include "base/Settings.h"
#include "updater/UpdaterError.h"

#include <QSaveFile>

qint64 MaxPackageBytes(const IniFile& config)
{
    const QString text = config.read(Settings::ServerSection, MaxPackageMbKey, QString()).trimmed();
    const std::optional<int> megabytes = ParseDecimalInteger(text);
    // The qint64 default makes the whole product 64-bit: 4096 MiB gives 4294967296, which an int
    // could not hold.
    return (megabytes && *megabytes > 0 ? *megabytes : DefaultMaxPackageMb) * 1024 * 1024;
}

HttpClient::Limits PackageDownloadLimits()
{
    HttpClient::Limits limits;
    limits.totalSeconds = 0;
    limits.lowSpeedBytesPerSecond = 1024;
    limits.lowSpeedSeconds = 30;
    limits.maxBytes = 0;
    return limits;
}

QByteArrayList PackageDownloadHeaders()
{
    return {"Accept: text/html, */*", "User-Agent: Mozilla/3.0 (compatible; Indy Library)"};
}

namespace {

UpdaterError writeError(const QSaveFile& file)
{
    return UpdaterError(QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()));
}

}  // namespace

bool DownloadFile(const QString& url, const QString& path, const HttpClient::Limits& limits)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw writeError(file);
    bool writeFailed = false;
    const HttpClient::Request request {url, false, limits, PackageDownloadHeaders()};
    try {
        HttpClient::Transfer(request, [&](const char* data, size_t size) {
            writeFailed = file.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size);
            return !writeFailed;
        });
    } catch (const UpdateError&) {
        // The flag tells a local write error, which is thrown, from a failed request, which
        // returns false.
        if (writeFailed)
            throw writeError(file);
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        throw writeError(file);
    return true;
}

// The body is collected in memory, so limits.maxBytes is what bounds its size. An empty body is
// still a result and differs from nothing.
std::optional<QByteArray> FetchSmallFile(const QString& url, const HttpClient::Limits& limits)
{
    QByteArray body;
    const HttpClient::Request request {url, false, limits, PackageDownloadHeaders()};
    try {
        HttpClient::Transfer(request, [&](const char* data, size_t size) {
            body.append(data, static_cast<qsizetype>(size));
            return true;
        });
    } catch (const UpdateError&) {
        return std::nullopt;
    }
    return body;
}
