#pragma once
#include "update/HttpClient.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The members of the service's reply that the programs use; missing, null or
// non-text members read as empty text.
struct UpdateReply {
    QString code;
    QString version;
    QString downloadUrl;
};

// <base>/client.do?method=updateVersion&flag=<flag>&server=<server>, the
// values inserted as they stand.
QString UpdateRequestUrl(const QString& baseUrl, const QString& flag, const QString& server);

// Sends the POST with an empty form and returns the whole body. Throws
// UpdateError when the request fails: no connection, a time-out, an HTTP
// error status or a reply larger than any real answer
// (HttpClient::ReplyTooLargeError).
// Bounded by connect and overall time-outs.
QByteArray PostUpdateRequest(const QString& url, const HttpClient::Limits& limits = {});

// The reply's members, or nothing when the body is not one JSON object
// (trailing text after it counts as not one). Never throws, whatever the body.
std::optional<UpdateReply> ParseUpdateReply(const QByteArray& body);

// The service's "yes, I have an answer" code.
inline const QString UpdateReplySuccess = QStringLiteral("success");
