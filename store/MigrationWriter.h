#pragma once
#include "store/CopiedRow.h"

#include <QString>

#include <memory>

struct ProgramContext;

// Where the rows of an older installation's database go: a new store file, or
// the company's schema on the server, once for each older file.
class MigrationWriter {
public:
    virtual ~MigrationWriter() = default;

    // Into the store file at the path, in one transaction.
    static std::unique_ptr<MigrationWriter> intoFile(const QString& path);
    // Whether the server holds the rows of the older file known by its digest
    // already: a quick look before waiting for the lock.
    static bool carriedOntoServer(const ProgramContext& context, const QString& fileDigest);
    // Onto the server, the older file known by its digest: opens the
    // transaction and waits for the provisioning lock.
    static std::unique_ptr<MigrationWriter> ontoServer(const ProgramContext& context, const QString& fileDigest);

    // Another desk carried the older file while this one waited for the lock;
    // never for a file.
    virtual bool carriedBefore() const { return false; }
    virtual void write(const CopiedRow& row) = 0;
    // Stores the rows written, keeping the row of any key stored already,
    // records where they came from (the older file's name) and commits;
    // returns how many rows were added. Throws StoreError.
    virtual qint64 finish(const QString& sourceName) = 0;
};
