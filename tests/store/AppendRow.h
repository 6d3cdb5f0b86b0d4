#pragma once
#include "base/ProgramContext.h"
#include "store/internal/DatabaseConnection.h"
#include "store/internal/ReimbursementStatements.h"

// Inserts the row with a plain INSERT on a connection of its own: a second
// row under a stored key is refused by the table's key (StoreError).
inline void AppendRow(const ProgramContext& context, const ReimbursementValues& values)
{
    const DatabaseConnection connection(context);
    ReimbursementStatements(connection).append(values);
}
