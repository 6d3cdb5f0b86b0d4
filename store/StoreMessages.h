#pragma once
#include <QString>

// The database engine's message as the operator reads it: a known cause in
// Chinese with the engine's own text kept in parentheses, any other text as
// the engine wrote it. Add a cause to the table in StoreMessages.cpp.
QString StoreMessage(const QString& engineText);
