#pragma once
#include <QString>

class QSqlDriver;
class QSqlError;

// The one translation of the database engines' errors into the operator's
// language: what happened, in Chinese, with its cause in parentheses (the
// server's host:port, the object a right is missing on, the invoice key
// stored already, the column and value a rule refused, the file). An error
// it does not know keeps the engine's own text in the parentheses.

// Where an error happened: a server's "host:port" or a database file's path.
struct EngineSite {
    bool onServer = false;
    QString place;
};

// An error of the PostgreSQL server (its SQLSTATE and message) or of SQLite
// (its extended result code, as decimal text, and message).
QString EngineErrorText(const EngineSite& site, const QString& code, const QString& text);
// The same for an error reported by Qt's driver.
QString EngineErrorText(const QSqlError& error, const QSqlDriver* driver);

// A server connection that went away, and why when the error tells.
QString LostConnectionText(const QString& server, const QString& state);
// A server connection that could not be made: libpq's reason in the operator's words.
QString ConnectFailureText(const QString& server, const QString& libpqText);

// The site of a connection, kept on its driver when it is opened.
void SetEngineSite(QSqlDriver* driver, const EngineSite& site);
EngineSite EngineSiteOf(const QSqlDriver* driver);
