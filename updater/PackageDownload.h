#pragma once
#include "update/HttpClient.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

// The downloaded package could not be written to its file.
class PackageWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Limits of the package download: no overall limit, but a transfer that
// stays below 1 KiB/s for 30 s is given up.
HttpClient::Limits PackageDownloadLimits();

// The request headers of the package download.
QByteArrayList PackageDownloadHeaders();

// GETs url into the file path (created or overwritten once the whole body has
// arrived). False when the request fails (connection, time-out, HTTP error
// status); the file is then left as it was. Throws PackageWriteError when the
// file cannot be written.
bool DownloadFile(const QString& url, const QString& path, const HttpClient::Limits& limits);

// GETs a small text such as a signature; nothing when the request fails.
std::optional<QByteArray> FetchSmallFile(const QString& url, const HttpClient::Limits& limits);
