#include "updater/PackageDownload.h"

#include <QSaveFile>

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

bool DownloadFile(const QString& url, const QString& path, const HttpClient::Limits& limits)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw PackageWriteError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
    bool writeFailed = false;
    const HttpClient::Request request{url, false, limits, PackageDownloadHeaders()};
    const QString error = HttpClient::Transfer(request, [&](const char* data, size_t size) {
        writeFailed = file.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size);
        return !writeFailed;
    });
    if (writeFailed)
        throw PackageWriteError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
    if (!error.isEmpty()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        throw PackageWriteError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
    return true;
}

std::optional<QByteArray> FetchSmallFile(const QString& url, const HttpClient::Limits& limits)
{
    QByteArray body;
    const HttpClient::Request request{url, false, limits, PackageDownloadHeaders()};
    const QString error = HttpClient::Transfer(request, [&](const char* data, size_t size) {
        body.append(data, static_cast<qsizetype>(size));
        return true;
    });
    if (!error.isEmpty())
        return std::nullopt;
    return body;
}
