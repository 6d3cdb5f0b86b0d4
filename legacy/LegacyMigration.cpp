/*
 * Carries the rows of an older Access database into the current store, either a new database file
 * or the company's schema on the server. Both ways first read the whole table into memory,
 * normalize its keys and drop duplicates, so nothing is written from a file that fails to read.
 * The file way builds a partial database and renames it at the end; the server way recognises a
 * file already carried by the digest of its contents. Progress counts reading as the first half
 * and writing as the second.
 */
#include "legacy/LegacyMigration.h"

#include "base/ProgramContext.h"
#include "invoice/InvoiceKey.h"
#include "legacy/LegacyError.h"
#include "store/CompanyFolder.h"
#include "store/MigrationWriter.h"
#include "store/Reimbursements.h"
#include "store/StoreError.h"

#include <QCryptographicHash>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

const QString LegacyDatabaseName = QStringLiteral("fpbx.mdb");
const QString DatabaseName = QStringLiteral("fpbx.db");
// Rows between two progress reports. With 1200 rows and no duplicates the total is 2400: reading
// reports 500 and 1000, writing 1500 and 2000, and the caller adds the final 2400.
constexpr qint64 ProgressStep = 500;

// A missing value and an empty one both become an empty string that is not a null QString.
QString textOf(const std::optional<QString>& value)
{
    return value && !value->isEmpty() ? *value : QStringLiteral("");
}

ReimbursementValues valuesOf(const LegacyRow& row)
{
    ReimbursementValues values;
    values.invoiceCode = textOf(row.invoiceCode);
    values.invoiceNumber = textOf(row.invoiceNumber);
    values.amount = row.amount.value_or(QString());
    values.invoiceDate = textOf(row.invoiceDate);
    values.reimbursedAt = row.reimbursedAt.value_or(UnknownReimbursementTime);
    values.reimburser = textOf(row.reimburser);
    values.entryMethod = row.entryMethod.value_or(QString());
    values.checkCode = textOf(row.checkCode);
    return values;
}

CopiedRow copiedRowOf(const LegacyRow& row)
{
    const ReimbursementValues values = valuesOf(row);
    // An invalid QVariant stands for NULL, so an amount or entry method that is blank after
    // trimming is passed on as no value, not as empty text.
    const auto textOrNull = [](const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); };
    return {values.invoiceCode, values.invoiceNumber, textOrNull(values.amount.trimmed()), values.invoiceDate,
        values.reimbursedAt, values.reimburser, textOrNull(values.entryMethod.trimmed()), values.checkCode};
}

// Whether a was reimbursed before b; a known time comes before none.
bool reimbursedBefore(const LegacyRow& a, const LegacyRow& b)
{
    // With one time missing, only the row that has a time can come first. With both missing
    // neither does, and the answer is false in both directions.
    if (!a.reimbursedAt || !b.reimbursedAt)
        return a.reimbursedAt && !b.reimbursedAt;
    // Comparing text gives the order in time because LegacyTable formats times as year to second
    // with fixed widths.
    return *a.reimbursedAt < *b.reimbursedAt;
}

void createFromTemplate(const ProgramContext& context, const QString& path)
{
    // QFile::copy does not overwrite, so a partial file left by an interrupted run must go first.
    QFile::remove(path);
    const QString templatePath = context.templateFolder() + u'/' + DatabaseName;
    if (!QFileInfo::exists(templatePath)) {
        CreateDatabase(path);
        return;
    }
    if (!QFile::copy(templatePath, path))
        throw StoreError(QStringLiteral("无法复制模板数据库 %1").arg(QDir::toNativeSeparators(templatePath)));
    // The copy takes over the template's permissions; a read-only template would otherwise give a
    // database that cannot be written.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
}

// Writes each row, the second half of the progress (reading was the first).
void writeRows(const std::vector<LegacyRow>& rows, const std::function<void(const LegacyRow&)>& write,
    const MigrationProgress& progress)
{
    // Counted from the rows left after duplicates were dropped, so it can be less than the total
    // used while reading. Of 1000 rows with 100 duplicates, reading ends at 1000 of 2000 and
    // writing starts at 900 of 1800, half in both cases.
    const qint64 total = qint64(rows.size()) * 2;
    qint64 done = qint64(rows.size());
    for (const LegacyRow& row : rows) {
        write(row);
        if (++done % ProgressStep == 0 && progress)
            progress(done, total);
    }
}

// The writer lives only inside this function, so it is destroyed before the caller renames the
// file.
void store(const QString& path, const std::vector<LegacyRow>& rows, const MigrationProgress& progress)
{
    const std::unique_ptr<MigrationWriter> file = MigrationWriter::intoFile(path);
    writeRows(
        rows, [&](const LegacyRow& row) { file->write(copiedRowOf(row)); }, progress);
    file->finish(QDir::toNativeSeparators(path));
}

// Every row of the older file, its keys through the key rule, later rows of
// the same key dropped. A key that is no invoice's stops the migration: the
// file is reported and nothing of it is stored.
std::vector<LegacyRow> readRows(
    const QString& legacyPath, LegacyMigration& migration, const MigrationProgress& progress)
{
    LegacyTable table(legacyPath);
    const qint64 total = table.rowCount() * 2;
    if (progress)
        progress(0, total);
    std::vector<LegacyRow> rows;
    rows.reserve(size_t(table.rowCount()));
    table.read([&](const LegacyRow& row) {
        rows.push_back(row);
        if (progress && qint64(rows.size()) % ProgressStep == 0)
            progress(qint64(rows.size()), total);
    });
    // Must run before duplicates are dropped: keys written differently may be equal only after the
    // key rule, and the row number in its error is the position in the unfiltered list.
    NormalizeLegacyKeys(rows, legacyPath);
    migration.duplicates = DropLaterDuplicates(rows);
    migration.migrated = qint64(rows.size());
    return rows;
}

// SHA-256 of the contents as hex. It identifies the file by what it holds, so a changed file
// counts as a new one and an identical copy as the same.
QString fileDigest(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw LegacyError(QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return QString::fromLatin1(hash.result().toHex());
}

QString legacyPathOf(const ProgramContext& context)
{
    return context.companyFolder() + u'/' + LegacyDatabaseName;
}

// The older file's rows onto the company's schema, once for each file.
std::optional<LegacyMigration> migrateOntoServer(const ProgramContext& context, const MigrationProgress& progress)
{
    const QString legacyPath = legacyPathOf(context);
    if (!QFileInfo::exists(legacyPath))
        return std::nullopt;
    const QString digest = fileDigest(legacyPath);
    // Asked before a writer is opened, so a file already carried costs no more than its digest.
    if (MigrationWriter::carriedOntoServer(context, digest))
        return std::nullopt;
    LegacyMigration migration;
    try {
        const std::unique_ptr<MigrationWriter> writer = MigrationWriter::ontoServer(context, digest);
        // Asked again on the open writer, before any row is read.
        if (writer->carriedBefore())
            return std::nullopt;
        const std::vector<LegacyRow> rows = readRows(legacyPath, migration, progress);
        const qint64 total = qint64(rows.size()) * 2;
        writeRows(
            rows, [&](const LegacyRow& row) { writer->write(copiedRowOf(row)); }, progress);
        // Keys the server holds already (recorded by a desk since) keep their rows.
        const qint64 added = writer->finish(QDir::toNativeSeparators(legacyPath));
        // The difference must be added before migrated is overwritten. With 97 rows left after 3
        // duplicates and 90 of them added, duplicates becomes 3 + 7 = 10 and migrated 90.
        migration.duplicates += migration.migrated - added;
        migration.migrated = added;
        if (progress)
            progress(total, total);
    } catch (const LegacyError&) {
        // A LegacyError is an AppError too and its text names the file already; the handler below
        // would put the path in front a second time.
        throw;
    } catch (const AppError& error) {
        throw LegacyError(QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(legacyPath), error.message()));
    }
    return migration;
}

}  // namespace

// Rewrites the keys in place. Rows before the failing one are already changed when it throws, so
// the list should not be used after that.
void NormalizeLegacyKeys(std::vector<LegacyRow>& rows, const QString& legacyPath)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        const KeyCheck check = CheckInvoiceKey(textOf(rows[i].invoiceCode), textOf(rows[i].invoiceNumber));
        if (!check.key)
            throw LegacyError(QStringLiteral("%1：第 %2 行%3，旧数据库未迁移")
                                  .arg(QDir::toNativeSeparators(legacyPath))
                                  .arg(i + 1)
                                  .arg(check.problem));
        rows[i].invoiceCode = check.key->code;
        rows[i].invoiceNumber = check.key->number;
    }
}

// Without a server the existence of the new database decides. On the server the whole older file
// is read for its digest at each call.
bool LegacyHistoryPending(const ProgramContext& context)
{
    const QString legacyPath = legacyPathOf(context);
    if (!QFileInfo::exists(legacyPath))
        return false;
    if (!context.store.onServer())
        return !QFileInfo::exists(context.databasePath());
    return !MigrationWriter::carriedOntoServer(context, fileDigest(legacyPath));
}

// Looks only at the two files, so it says nothing about a company kept on the server;
// MigrateLegacyDatabase turns to the server before asking here.
std::optional<QString> PendingLegacyDatabase(const ProgramContext& context)
{
    const QString legacyPath = legacyPathOf(context);
    if (!QFileInfo::exists(legacyPath) || QFileInfo::exists(context.databasePath()))
        return std::nullopt;
    return legacyPath;
}

std::optional<LegacyMigration> MigrateLegacyDatabase(const ProgramContext& context, const MigrationProgress& progress)
{
    if (context.store.onServer())
        return migrateOntoServer(context, progress);
    const std::optional<QString> legacyPath = PendingLegacyDatabase(context);
    if (!legacyPath)
        return std::nullopt;
    LegacyMigration migration;
    // Outside the try block: its errors name the file themselves, and no partial file exists yet
    // to remove.
    std::vector<LegacyRow> rows = readRows(*legacyPath, migration, progress);
    const qint64 total = qint64(rows.size()) * 2;
    // Written under another name and renamed when complete: a failure leaves no fpbx.db.
    const QString partialPath = context.databasePath() + QStringLiteral(".migrating");
    try {
        createFromTemplate(context, partialPath);
        store(partialPath, rows, progress);
        // QFile::rename refuses an existing target, so a database that has appeared in the
        // meantime is kept and the migration fails instead.
        if (!QFile::rename(partialPath, context.databasePath()))
            throw StoreError(QStringLiteral("无法建立 %1").arg(QDir::toNativeSeparators(context.databasePath())));
    } catch (const AppError& error) {
        QFile::remove(partialPath);
        throw LegacyError(QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(*legacyPath), error.message()));
    }
    if (progress)
        progress(total, total);
    return migration;
}

// Remembers for each key the index of the best row so far and marks the losers. For three rows of
// one key with no time, 2020-01-02 and 2020-01-02, the second replaces the first, the third is not
// earlier and goes, and 2 is returned.
qint64 DropLaterDuplicates(std::vector<LegacyRow>& rows)
{
    QHash<QPair<QString, QString>, size_t> firstOfKey;
    std::vector<bool> keep(rows.size(), true);
    for (size_t i = 0; i < rows.size(); ++i) {
        const QPair<QString, QString> key {textOf(rows[i].invoiceCode), textOf(rows[i].invoiceNumber)};
        const auto found = firstOfKey.constFind(key);
        if (found == firstOfKey.cend()) {
            firstOfKey.insert(key, i);
            continue;
        }
        // Only a strictly earlier row takes over, so equal or missing times leave the row that
        // stands first in the file.
        if (reimbursedBefore(rows[i], rows[*found])) {
            keep[*found] = false;
            firstOfKey[key] = i;
        } else {
            keep[i] = false;
        }
    }
    std::vector<LegacyRow> kept;
    kept.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (keep[i])
            kept.push_back(std::move(rows[i]));
    }
    // Taken before rows is replaced, while its size is still the original count.
    const qint64 dropped = qint64(rows.size() - kept.size());
    rows = std::move(kept);
    return dropped;
}

QString MigrationNotice(const LegacyMigration& migration)
{
    QString notice = QStringLiteral("已从旧数据库迁移 %1 条记录").arg(migration.migrated);
    if (migration.duplicates > 0)
        notice += QStringLiteral("，%1 条重复记录未迁移").arg(migration.duplicates);
    return notice;
}
