#pragma once
#include "update/HttpClient.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Limits of the package download: no overall limit, but a transfer that
// stays below 1 KiB/s for 30 s is given up.
HttpClient::Limits PackageDownloadLimits();

// The request headers of the package download.
QByteArrayList PackageDownloadHeaders();

// GETs url into the file path (created or overwritten once the whole body has
// arrived). False when the request fails (connection, time-out, HTTP error
// status); the file is then left as it was. Throws UpdaterError when the file
// cannot be written.
bool DownloadFile(const QString& url, const QString& path, const HttpClient::Limits& limits);

// GETs a small text such as a signature; nothing when the request fails.
std::optional<QByteArray> FetchSmallFile(const QString& url, const HttpClient::Limits& limits);
