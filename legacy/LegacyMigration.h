#pragma once
#include "legacy/LegacyTable.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct ProgramContext;

// What a migration carried over.
struct LegacyMigration {
    qint64 migrated = 0;  // rows stored
    qint64 duplicates = 0;  // later rows of an invoice already carried over
};

// Steps done of a total, for a progress window.
using MigrationProgress = std::function<void(qint64 done, qint64 total)>;

// The older database (fpbx.mdb) of the company folder when the folder holds
// one and no fpbx.db yet; otherwise nothing.
std::optional<QString> PendingLegacyDatabase(const ProgramContext& context);

// Carries every row of the pending older database, its keys through the key
// rule, into a new fpbx.db made from the template, or onto the company's
// schema on the server once for each file, in one transaction. Nothing when
// there is none to carry over. The older file is only read. On failure
// (a key that is no invoice's included) throws LegacyError naming the file
// and the cause, and leaves no fpbx.db behind and the server's table as it was.
std::optional<LegacyMigration> MigrateLegacyDatabase(
    const ProgramContext& context, const MigrationProgress& progress = {});

// Whether the company folder's fpbx.mdb still waits to be carried over: into
// a new fpbx.db, or onto the server, where each file is carried once.
bool LegacyHistoryPending(const ProgramContext& context);

// Puts every row's key through the key rule; throws LegacyError naming the
// file, the row and why at the first key that is no invoice's.
void NormalizeLegacyKeys(std::vector<LegacyRow>& rows, const QString& legacyPath);

// Keeps, of rows with the same (发票代码, 发票号码), the one reimbursed first
// (a known 报销时间 before none, then file order); returns how many it dropped.
qint64 DropLaterDuplicates(std::vector<LegacyRow>& rows);

// The lines the operator and the log are shown after a migration.
QString MigrationNotice(const LegacyMigration& migration);

// The 报销时间 stored for an older row that has none: the day zero of Access dates.
inline const QString UnknownReimbursementTime = QStringLiteral("1899-12-30 00:00:00");
