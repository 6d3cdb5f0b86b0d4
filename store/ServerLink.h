#pragma once
#include "store/AnswerWatch.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QSqlDriver;
class QSqlError;
typedef struct pg_conn PGconn;

// "host:port" of the server whose connection under this driver has gone
// away: libpq found it closed, a statement failed with an error that ends
// the session (SQLSTATE class 08, or 57P01 to 57P03: terminated by an
// administrator, a shutdown, a crash), or the server stopped answering.
// Nothing while it stands, and for a driver that is not the server's.
std::optional<QString> LostServer(const QSqlDriver* driver);
// The same, counting the error of the statement that just failed; an error
// that ends the session marks the connection lost for good.
std::optional<QString> LostServer(const QSqlDriver* driver, const QSqlError& error);

// libpq's connection under the driver; nothing for a driver that is not the server's.
PGconn* ServerConnection(const QSqlDriver* driver);

// How long a wait for an answer of the server under this driver may last.
void SetAnswerLimit(QSqlDriver* driver, std::chrono::milliseconds limit);
// A watch over the next wait for the server; nothing for a file.
std::unique_ptr<AnswerWatch> WatchAnswer(const QSqlDriver* driver);
// Marks the connection lost because the server did not answer in time.
void MarkSilent(const QSqlDriver* driver);
// Whether the server under this driver did not answer in time.
bool IsSilent(const QSqlDriver* driver);
// The answer limit of the driver in whole seconds, for messages.
int AnswerLimitSeconds(const QSqlDriver* driver);
