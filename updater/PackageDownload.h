#pragma once
#include "update/HttpClient.h"

#include <QByteArray>
#include <QString>

#include <optional>

class IniFile;

// The largest package accepted, SERVER/maxPackageMB of config.ini in MiB
// (default 200; a value that is not a positive integer counts as unset).
inline const QString MaxPackageMbKey = QStringLiteral("maxPackageMB");
constexpr qint64 DefaultMaxPackageMb = 200;
qint64 MaxPackageBytes(const IniFile& config);

// Limits of the package download: no overall limit, but a transfer that
// stays below 1 KiB/s for 30 s is given up. The size limit is set from
// MaxPackageBytes() for each run.
HttpClient::Limits PackageDownloadLimits();

// The request headers of the package download.
QByteArrayList PackageDownloadHeaders();

// GETs url into the file path (created or overwritten once the whole body has
// arrived). False when the request fails (connection, time-out, HTTP error
// status, a body declared or grown larger than limits.maxBytes); the file is
// then left as it was and no partial copy remains. Throws UpdaterError when the file
// cannot be written.
bool DownloadFile(const QString& url, const QString& path, const HttpClient::Limits& limits);

// GETs a small text such as a signature; nothing when the request fails.
std::optional<QByteArray> FetchSmallFile(const QString& url, const HttpClient::Limits& limits);
