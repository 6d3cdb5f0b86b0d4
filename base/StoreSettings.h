#pragma once
#include <QString>

class IniFile;

// Where the company store lives: the embedded SQLite file in the company
// folder (the default) or a schema on a PostgreSQL server that every desk of
// the company shares. Read once at start-up from config.ini [数据库].
struct StoreSettings {
    enum class Engine { Sqlite, Postgresql };
    Engine engine = Engine::Sqlite;
    QString host;
    int port = 5432;
    QString databaseName;  // Name
    QString user;
    QString password;  // DatabasePassword; never logged or shown
    QString sslMode = QStringLiteral("prefer");

    bool onServer() const { return engine == Engine::Postgresql; }
    // "host:port", for messages (never the password).
    QString serverText() const;
};

// Reads Type, Host, Port, Name, User, DatabasePassword and SslMode. An unknown
// Type or a Port that is not a number from 1 to 65535 leaves error set.
StoreSettings ReadStoreSettings(const IniFile& config, QString* error = nullptr);
