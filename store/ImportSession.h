#pragma once
#include "store/DatabaseConnection.h"
#include "store/ReimbursementBatch.h"
#include "store/Reimbursements.h"

#include <QList>

struct ProgramContext;

// The workbook import's way to 发票报销: one connection for the whole
// import, on which rows are looked up one at a time and recorded in batches,
// inside transactions that the import begins and commits. Used on the thread
// that made it.
class ImportSession {
public:
    // Opens the company database; throws StoreError when it cannot be reached.
    explicit ImportSession(const ProgramContext& context);

    // Whether a row is stored under the invoice key (rows of the batch not yet
    // flushed are not seen).
    bool find(const QString& invoiceCode, const QString& invoiceNumber);
    void add(const ReimbursementValues& values) { batch_.add(values); }
    qsizetype batchSize() const { return batch_.size(); }
    // ReimbursementBatch::flush.
    QList<bool> flush() { return batch_.flush(); }
    // False when the database would not begin one: each flush then commits on its own.
    bool begin();
    // Commits the open transaction; on failure it is rolled back and StoreError thrown.
    void commit() const { connection_.commit(); }
    // Drops the rows added since the last flush, and undoes the open
    // transaction when there is one. Throws StoreError.
    void rollback(bool inTransaction);

private:
    DatabaseConnection connection_;
    ReimbursementStatements statements_;
    ReimbursementBatch batch_;
};
