#pragma once
#include <QString>

struct ProgramContext;

// Creates the company folder when missing and copies the template database
// into it when it holds none; an existing database is never overwritten.
// False only when a needed copy failed. No template at all is not a failure.
bool ProvisionCompanyFolder(const ProgramContext& context);

// Creates a new database file holding the empty table (the build's template).
void CreateDatabase(const QString& databasePath);
