#include "store/ImportSession.h"

#include "store/internal/DatabaseConnection.h"
#include "store/internal/ReimbursementBatch.h"
#include "store/internal/ReimbursementStatements.h"

struct ImportSession::Parts {
    explicit Parts(const ProgramContext& context) : connection(context), statements(connection), batch(connection) { }
    DatabaseConnection connection;
    ReimbursementStatements statements;
    ReimbursementBatch batch;
};

ImportSession::ImportSession(const ProgramContext& context) : parts_(std::make_unique<Parts>(context))
{
    parts_->batch.sendByCopy();
}

ImportSession::~ImportSession() = default;

bool ImportSession::find(const QString& invoiceCode, const QString& invoiceNumber)
{
    return parts_->statements.find(invoiceCode, invoiceNumber);
}

void ImportSession::add(const ReimbursementValues& values)
{
    parts_->batch.add(values);
}

qsizetype ImportSession::batchSize() const
{
    return parts_->batch.size();
}

bool ImportSession::batchFull() const
{
    return parts_->batch.size() >= ReimbursementBatch::MaxRows;
}

QList<bool> ImportSession::flush()
{
    return parts_->batch.flush();
}

bool ImportSession::begin()
{
    return parts_->connection.database().transaction();
}

void ImportSession::commit() const
{
    parts_->connection.commit();
}

void ImportSession::rollback(bool inTransaction)
{
    parts_->batch.clear();
    if (inTransaction)
        parts_->connection.rollback();
}
