#pragma once
// An older installation's rows carried onto the company's schema on the
// server once for each file, whichever desk starts first: the rows and a
// record of the file (its SHA-256 digest) go in one transaction under the
// provisioning lock, so desks starting at once carry a file one time and a
// failure leaves the table as it was.
#include "store/internal/DatabaseConnection.h"
#include "store/internal/RowCopy.h"

#include <QString>

#include <memory>

class ServerRowWriter;
struct ProgramContext;

// Whether the file of this digest was carried onto the server already.
bool ServerHoldsHistory(const ProgramContext& context, const QString& fileDigest);

class ServerHistoryWriter {
public:
    // Opens the transaction and waits for the provisioning lock.
    ServerHistoryWriter(const ProgramContext& context, const QString& fileDigest);
    ~ServerHistoryWriter();
    ServerHistoryWriter(const ServerHistoryWriter&) = delete;
    ServerHistoryWriter& operator=(const ServerHistoryWriter&) = delete;

    // Another desk carried the file while this one waited for the lock.
    bool carriedBefore() const { return carriedBefore_; }
    void write(const CopiedRow& row);
    // Stores the rows written, keeping the row of any key the server holds
    // already, records the file and commits; returns how many rows were added.
    qint64 finish(const QString& fileName);

private:
    QString digest_;
    DatabaseConnection connection_;
    std::unique_ptr<ServerRowWriter> rows_;
    bool carriedBefore_ = false;
    bool finished_ = false;
};
