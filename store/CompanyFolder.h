#pragma once
#include <QString>

// <program folder>/<tax number>: the company's database and reimburser list.
QString CompanyFolder();

// Creates the company folder when missing and copies the template database
// into it when it holds none; an existing database is never overwritten.
// False only when a needed copy failed. No template at all is not a failure.
bool ProvisionCompanyFolder();

// Creates a new database file holding the empty table (the build's template).
void CreateDatabase(const QString& databasePath);
