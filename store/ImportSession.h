#pragma once
#include "store/Reimbursements.h"

#include <QList>

#include <memory>

struct ProgramContext;

// The workbook import's way to 发票报销: one connection for the whole
// import, on which rows are looked up one at a time and recorded in batches,
// inside transactions that the import begins and commits. Used on the thread
// that made it.
class ImportSession {
public:
    // Opens the company database; throws StoreError when it cannot be reached.
    explicit ImportSession(const ProgramContext& context);
    ~ImportSession();
    ImportSession(const ImportSession&) = delete;
    ImportSession& operator=(const ImportSession&) = delete;

    // Whether a row is stored under the invoice key (rows added but not yet
    // flushed are not seen).
    bool find(const QString& invoiceCode, const QString& invoiceNumber);
    void add(const ReimbursementValues& values);
    qsizetype batchSize() const;
    // Whether the rows added since the last flush fill one batch.
    bool batchFull() const;
    // Records the rows added since the last flush and tells for each whether
    // it was inserted (false: its key was stored already). When the database
    // refuses a row, the rows before it are recorded and RefusedRowError
    // names the refused one (counted from the first row of this flush); the
    // rest are dropped.
    QList<bool> flush();
    // False when the database would not begin one: each flush then commits on its own.
    bool begin();
    // Commits the open transaction; on failure it is rolled back and StoreError thrown.
    void commit() const;
    // Drops the rows added since the last flush, and undoes the open
    // transaction when there is one. Throws StoreError.
    void rollback(bool inTransaction);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};
