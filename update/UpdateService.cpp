/*
 * Builds the request address, fetches the reply through HttpClient and reads three text members
 * from its JSON. Network failures throw, while a damaged body gives an empty optional, so callers
 * handle the two differently.
 */
#include "update/UpdateService.h"

#include "update/HttpClient.h"

#include <json/json.h>

#include <memory>

QString UpdateRequestUrl(const QString& baseUrl, const QString& flag, const QString& server)
{
    return baseUrl + QStringLiteral("/client.do?method=updateVersion&flag=") + flag + QStringLiteral("&server=") +
        server;
}

QByteArray PostUpdateRequest(const QString& url, const HttpClient::Limits& limits)
{
    QByteArray body;
    const HttpClient::Request request {url, true, limits, {}};
    HttpClient::Transfer(request, [&](const char* data, size_t size) {
        body.append(data, static_cast<qsizetype>(size));
        // The sink accepts every chunk, so the body's size is bounded by limits.maxBytes alone.
        return true;
    });
    return body;
}

namespace {

QString memberText(const Json::Value& object, const char* name)
{
    // A missing member yields a null value, which the type test below turns into empty text.
    // Looking up by name requires an object, which ParseUpdateReply checks beforehand.
    const Json::Value& member = object[name];
    if (!member.isString())
        return QString();
    const std::string text = member.asString();  // all of it, a NUL inside included
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::optional<UpdateReply> ParseUpdateReply(const QByteArray& body)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // Bounds the parser's recursion, so a deeply nested body ends in an exception caught below
    // instead of exhausting the stack.
    builder["stackLimit"] = 64;
    builder["failIfExtra"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    try {
        // The reader throws for some damage (nesting deeper than the stack limit) instead of answering false.
        if (!reader->parse(body.constData(), body.constData() + body.size(), &root, &errors) || !root.isObject())
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return UpdateReply {memberText(root, "code"), memberText(root, "version"), memberText(root, "downloadUrl")};
}
