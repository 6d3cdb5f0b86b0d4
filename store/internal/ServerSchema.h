#pragma once
#include <QString>

struct ProgramContext;

// A company's schema on the server, provisioned so that an account that may
// only read and write an existing schema can start: the catalogue is asked
// what exists and what this account may do, and DDL runs only for what is
// missing (under the provisioning lock, desks starting at once taking turns).
// A counter of an earlier version (one row that every insert updates) is
// converted in place to the slotted counter when the account owns the table;
// otherwise it keeps working as it is and the returned note says why it was
// not converted. Throws StoreError, naming the account and the object, when
// something is missing that this account may not create or use.
QString ProvisionServerSchema(const ProgramContext& context);

// The text of one of the store's schema files.
QString StoreSchemaText(const QString& resource);
