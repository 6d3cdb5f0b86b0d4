#pragma once
#include <QString>

struct ProgramContext;

// Creates the company folder when missing and copies the template database
// into it when it holds none; an existing database is never overwritten.
// False only when a needed copy failed. No template at all is not a failure.
// On a server, creates the company's schema with its table and counter
// instead when missing (idempotent; desks provisioning at once wait for each
// other), and logs why when it fails; the reason is left in `failure` too.
bool ProvisionCompanyFolder(const ProgramContext& context, QString* failure = nullptr);

// Creates a new database file holding the empty table (the build's template).
void CreateDatabase(const QString& databasePath);

// The quoted schema name of a company on the server; throws StoreError unless
// the tax number holds only ASCII letters and digits.
QString CompanySchemaName(const QString& taxNumber);
