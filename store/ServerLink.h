#pragma once
#include <QString>

#include <optional>

class QSqlDriver;

// "host:port" of the server whose connection under this driver has gone
// away; nothing while it stands, and for a driver that is not the server's.
std::optional<QString> LostServer(const QSqlDriver* driver);
