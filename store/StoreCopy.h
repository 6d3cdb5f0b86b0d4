#pragma once
// Copies of a company store: a backup into a SQLite file, its restore, and
// the move of a SQLite store onto the server. Each works on either engine
// while desks go on recording; failures throw StoreError.
#include "store/StoreError.h"

#include <QString>

#include <functional>

struct ProgramContext;

// Steps done of a total (pages of a SQLite backup, rows otherwise).
using CopyProgress = std::function<void(qint64 done, qint64 total)>;

// A restore refused because the store holds rows and replacing them was not asked for.
class StoreNotEmptyError : public StoreError {
public:
    using StoreError::StoreError;
};

// Writes a consistent copy of the company store, as one moment saw it, into a
// new SQLite file at path (an existing path is refused). It is written under
// a temporary name beside path and renamed when complete. A SQLite store is
// copied page by page with SQLite's backup API; a store on the server row by
// row from one snapshot into a file made from the embedded schema, so that
// every backup restores with this program alone.
void BackupStore(const ProgramContext& context, const QString& path, const CopyProgress& progress = {});
// The number of rows of a store file, opened only for reading (a backup), as decimal text.
QString CountFileRecords(const QString& databasePath);

// Puts the rows of a backup file into the company store, on either engine, in
// one transaction; returns how many. Keys go through the key rule: a file
// holding a key that is no invoice's is refused whole, and of rows the rule
// makes one invoice the one reimbursed first is kept. A store that holds rows is refused
// (StoreNotEmptyError) unless replace, when its rows give way to the backup's
// in the same transaction. A file that is not a SQLite database holding
// 发票报销 with its columns is refused.
qint64 RestoreStore(
    const ProgramContext& context, const QString& path, bool replace, const CopyProgress& progress = {});

struct MigrationResult {
    qint64 sourceRows = 0;
    qint64 inserted = 0;  // rows the server did not hold before
    qint64 alreadyPresent = 0;  // rows whose invoice key the server held already, or an earlier row (its row is kept)
    qint64 serverRows = 0;  // rows on the server afterwards
    qint64 missing = 0;  // invoice keys of the source the server does not hold at the end
};

// Copies the rows of the SQLite store at sqlitePath into the company's schema
// on the server of serverContext (provisioned first as a desk provisions it),
// in batches of one transaction each, earliest 报销时间 first. Keys go
// through the key rule: a file holding a key that is no invoice's is refused
// before anything is sent. Running it again adds nothing. A batch copied
// whole is on the server by its commit; the keys of batches that met keys
// stored already are checked at the end (MigrationResult::missing).
MigrationResult MigrateToServer(
    const QString& sqlitePath, const ProgramContext& serverContext, const CopyProgress& progress = {});
