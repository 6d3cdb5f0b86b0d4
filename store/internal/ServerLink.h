#pragma once
#include "store/internal/AnswerWatch.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QSqlDriver;
class QSqlError;
struct pg_conn;

// "host:port" of the server whose connection under this driver has gone
// away: libpq found it closed, a statement failed with an error that ends
// the session (SQLSTATE class 08, or 57P01 to 57P03: terminated by an
// administrator, a shutdown, a crash), or the server stopped answering.
// Nothing while it stands, and for a driver that is not the server's.
std::optional<QString> LostServer(const QSqlDriver* driver);
// The same, counting the error of the statement that just failed; an error
// that ends the session marks the connection lost for good.
std::optional<QString> LostServer(const QSqlDriver* driver, const QSqlError& error);
// The same for an error known by its SQLSTATE alone.
std::optional<QString> LostServer(const QSqlDriver* driver, const QString& state);
// The libpq connection under a server's driver; nothing for a file.
pg_conn* ServerConnection(const QSqlDriver* driver);

// How long a wait for an answer of the server under this driver may last.
void SetAnswerLimit(QSqlDriver* driver, std::chrono::milliseconds limit);
std::chrono::milliseconds AnswerLimit(const QSqlDriver* driver);
// A watch over the next wait for the server; nothing for a file.
std::unique_ptr<AnswerWatch> WatchAnswer(const QSqlDriver* driver);
// Whether the next read of a result from the server under this driver has to
// wait for the server: false when the answer is in memory already (the rest
// of a page received), or for a file.
bool AwaitsServer(const QSqlDriver* driver);
// Marks the connection lost because the server did not answer in time.
void MarkSilent(const QSqlDriver* driver);
// Whether the server under this driver did not answer in time.
bool IsSilent(const QSqlDriver* driver);
// The answer limit of the driver in whole seconds, for messages.
int AnswerLimitSeconds(const QSqlDriver* driver);
// What the operator is told when the server under this driver did not answer in time.
QString SilentServerText(const QSqlDriver* driver);
