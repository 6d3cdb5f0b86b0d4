#pragma once
#include "store/ReimbursementSearch.h"

#include <QByteArrayView>

#include <memory>

class DatabaseConnection;

// The rows of one SELECT as the engine hands them, for the exports and copies
// that read many rows. On SQLite the statement is stepped through SQLite's own
// interface; on the server the rows come through a cursor, RowsPerFetch at a
// time, the next fetch asked for while the rows of the last one are read: the
// answer is watched once per fetch, never per row. A cell is the engine's
// text of the value (UTF-8), valid until the next call of next().
//
// On the server the cursor lives in the connection's open transaction, or in
// a read-only one of the stream's own from the first fetch to the last; one
// stream at a time on a connection, and no other statement on it meanwhile.
// Failures throw as DatabaseConnection's calls do.
class RowStream {
public:
    static constexpr int RowsPerFetch = 10000;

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
