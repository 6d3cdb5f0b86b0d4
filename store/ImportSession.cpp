#include "store/ImportSession.h"

ImportSession::ImportSession(const ProgramContext& context)
    : connection_(context), statements_(connection_), batch_(connection_)
{
    batch_.sendByCopy();
}

bool ImportSession::find(const QString& invoiceCode, const QString& invoiceNumber)
{
    return statements_.find(invoiceCode, invoiceNumber);
}

bool ImportSession::begin()
{
    return connection_.database().transaction();
}

void ImportSession::rollback(bool inTransaction)
{
    batch_.clear();
    if (inTransaction)
        connection_.rollback();
}
