#pragma once
#include "store/ReimbursementSearch.h"

#include <QByteArrayView>

#include <memory>

class DatabaseConnection;

// The rows of one SELECT as the engine hands them, for the exports and copies
// that read many rows. On SQLite the statement is stepped through SQLite's own
// interface; on the server they come through COPY (…) TO STDOUT, read as
// they arrive: the answer is watched while the reader waits for the server,
// never per row already received. A cell is the engine's text of the value
// (UTF-8), valid until the next call of next().
//
// On the server the COPY runs in the connection's open transaction, or in a
// read-only one of the stream's own until the last row; one stream at a time
// on a connection, and no other statement on it meanwhile. A stream left
// before its end cancels the rest. Failures throw as DatabaseConnection's
// calls do.
class RowStream {
public:
    RowStream(const DatabaseConnection& connection, const SqlStatement& statement);
    ~RowStream();
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    // Steps to the next row: false after the last one.
    bool next();
    bool isNull(int column) const;
    // The value's text; empty for NULL.
    QByteArrayView text(int column) const;
    // The value as a number (0 for NULL).
    double number(int column) const;

    class Source;

private:
    std::unique_ptr<Source> source_;
};
