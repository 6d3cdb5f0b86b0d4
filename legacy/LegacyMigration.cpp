#include "legacy/LegacyMigration.h"

#include "base/ProgramContext.h"
#include "legacy/LegacyError.h"
#include "store/CompanyFolder.h"
#include "store/DatabaseConnection.h"
#include "store/Reimbursements.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

const QString LegacyDatabaseName = QStringLiteral("fpbx.mdb");
const QString DatabaseName = QStringLiteral("fpbx.db");
constexpr qint64 ProgressStep = 500;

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

// Whether a was reimbursed before b; a known time comes before none.
bool reimbursedBefore(const LegacyRow& a, const LegacyRow& b)
{
    if (!a.reimbursedAt || !b.reimbursedAt)
        return a.reimbursedAt && !b.reimbursedAt;
    return *a.reimbursedAt < *b.reimbursedAt;
}

void createFromTemplate(const ProgramContext& context, const QString& path)
{
    QFile::remove(path);
    const QString templatePath = context.templateFolder() + u'/' + DatabaseName;
    if (!QFileInfo::exists(templatePath)) {
        CreateDatabase(path);
        return;
    }
    if (!QFile::copy(templatePath, path))
        throw StoreError(QStringLiteral("无法复制模板数据库 %1").arg(QDir::toNativeSeparators(templatePath)));
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
}

void store(const QString& path, const std::vector<LegacyRow>& rows, const MigrationProgress& progress)
{
    DatabaseConnection connection(path);
    if (!connection.database().transaction())
        throw StoreError(QStringLiteral("无法开始事务"));
    ReimbursementStatements statements(connection);
    const qint64 total = qint64(rows.size()) * 2;
    qint64 done = qint64(rows.size());
    for (const LegacyRow& row : rows) {
        statements.append(valuesOf(row));
        if (++done % ProgressStep == 0 && progress)
            progress(done, total);
    }
    connection.commit();
}

}  // namespace

std::optional<QString> PendingLegacyDatabase(const ProgramContext& context)
{
    const QString legacyPath = context.companyFolder() + u'/' + LegacyDatabaseName;
    if (!QFileInfo::exists(legacyPath) || QFileInfo::exists(context.databasePath()))
        return std::nullopt;
    return legacyPath;
}

std::optional<LegacyMigration> MigrateLegacyDatabase(const ProgramContext& context, const MigrationProgress& progress)
{
    const std::optional<QString> legacyPath = PendingLegacyDatabase(context);
    if (!legacyPath)
        return std::nullopt;
    LegacyTable table(*legacyPath);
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
    LegacyMigration migration;
    migration.duplicates = DropLaterDuplicates(rows);
    migration.migrated = qint64(rows.size());
    // Written under another name and renamed when complete: a failure leaves no fpbx.db.
    const QString partialPath = context.databasePath() + QStringLiteral(".migrating");
    try {
        createFromTemplate(context, partialPath);
        store(partialPath, rows, progress);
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

qint64 DropLaterDuplicates(std::vector<LegacyRow>& rows)
{
    QHash<QPair<QString, QString>, size_t> firstOfKey;
    std::vector<bool> keep(rows.size(), true);
    for (size_t i = 0; i < rows.size(); ++i) {
        const QPair<QString, QString> key{textOf(rows[i].invoiceCode), textOf(rows[i].invoiceNumber)};
        const auto found = firstOfKey.constFind(key);
        if (found == firstOfKey.cend()) {
            firstOfKey.insert(key, i);
            continue;
        }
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
