/*
 * Reads the database section into a StoreSettings, filling gaps with defaults. A bad value doesn't
 * stop the reading: the field keeps its default and the text goes to error, so the caller must
 * look at error before using the result.
 */
#include "base/StoreSettings.h"

#include "base/DecimalInteger.h"
#include "base/IniFile.h"
#include "base/Settings.h"

QString StoreSettings::serverText() const
{
    return host + u':' + QString::number(port);
}

StoreSettings ReadStoreSettings(const IniFile& config, QString* error)
{
    using namespace Settings;
    auto read = [&](const QString& key, const QString& fallback) {
        return config.read(DatabaseSection, key, fallback).trimmed();
    };
    StoreSettings settings;
    const QString type = read(DatabaseTypeKey, DatabaseTypeSqlite).toLower();
    // An empty type counts as SQLite without an error.
    if (type == DatabaseTypePostgresql)
        settings.engine = StoreSettings::Engine::Postgresql;
    else if (type != DatabaseTypeSqlite && type != QString() && error)
        *error = QStringLiteral("数据库类型“%1”无效，应为 sqlite 或 postgresql").arg(type);
    settings.host = read(DatabaseHostKey, QStringLiteral("localhost"));
    const QString port = read(DatabasePortKey, QStringLiteral("5432"));
    const std::optional<int> number = ParseDecimalInteger(port);
    // A port of 0 or 70000 is refused and leaves 5432 in place.
    if (number && *number >= 1 && *number <= 65535)
        settings.port = int(*number);
    else if (error)
        *error = QStringLiteral("数据库端口“%1”无效").arg(port);
    settings.databaseName = read(DatabaseNameKey, QStringLiteral("fphx"));
    settings.user = read(DatabaseUserKey, QString());
    // Read without trimming, since spaces at either end may belong to the password.
    settings.password = config.read(DatabaseSection, DatabasePasswordKey, DefaultDatabasePassword);
    settings.sslMode = read(DatabaseSslModeKey, QStringLiteral("prefer"));
    return settings;
}
