#include "store/CompanyFolder.h"

#include "base/ProgramContext.h"
#include "base/ProgramFiles.h"
#include "store/StoreError.h"
#include "store/internal/DatabaseConnection.h"
#include "store/internal/ServerSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {
const QString kDatabaseName = QStringLiteral("fpbx.db");
}

namespace {

const QString SearchIndexName = QStringLiteral("发票报销_报销时间_发票");

// A store made before the search read its pages through an index on
// (报销时间, 发票代码, 发票号码) gets that index once, in place of the one on
// 报销时间 alone. Desks starting at once: the first builds it, the others find it.
void upgradeSearchIndex(const ProgramContext& context)
{
    const DatabaseConnection connection(context);
    const bool onServer = connection.onServer();
    const QString exists = onServer
        ? QStringLiteral("SELECT to_regclass(CAST(? AS TEXT)) IS NOT NULL")
        : QStringLiteral("SELECT count(*) > 0 FROM sqlite_master WHERE type = 'index' AND name = ?");
    const auto hasIndex = [&] {
        QSqlQuery query = connection.run(exists, {SearchIndexName});
        return DatabaseConnection::next(query) && query.value(0).toBool();
    };
    if (hasIndex())
        return;
    connection.execute(onServer ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    try {
        if (onServer) {
            connection.run(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('fphx 发票报销 provisioning'))"));
            connection.execute(QStringLiteral("SET LOCAL client_min_messages = warning"));
        }
        if (!hasIndex()) {
            connection.execute(QStringLiteral("CREATE INDEX ") + SearchIndexName +
                QStringLiteral(" ON 发票报销 (报销时间, 发票代码, 发票号码)"));
            connection.execute(QStringLiteral("DROP INDEX IF EXISTS 发票报销_报销时间"));
        }
        connection.execute(QStringLiteral("COMMIT"));
    } catch (...) {
        connection.database().rollback();
        throw;
    }
}

// Without the index every search still finds the same rows, only more slowly,
// so a store that cannot take it (no right to change the table, a damaged
// file) is used as it is and the reason goes to the log.
void upgradeSearchIndexLogged(const ProgramContext& context)
{
    if (!context.store.onServer() && !QFileInfo::exists(context.databasePath()))
        return;
    try {
        upgradeSearchIndex(context);
    } catch (const StoreError& error) {
        context.log(QStringLiteral("数据库索引升级失败：") + error.message());
    }
}

}  // namespace

bool ProvisionCompanyFolder(const ProgramContext& context, QString* failure)
{
    const QString companyFolder = context.companyFolder();
    if (!QFileInfo::exists(companyFolder))
        QDir().mkdir(companyFolder);
    if (context.store.onServer()) {
        try {
            if (const QString note = ProvisionServerSchema(context); !note.isEmpty())
                context.log(note);
        } catch (const StoreError& error) {
            context.log(QStringLiteral("数据库准备失败：") + error.message());
            if (failure)
                *failure = error.message();
            return false;
        }
        upgradeSearchIndexLogged(context);
        return true;
    }
    const QString templateFolder = context.templateFolder();
    QStringList names;
    ListFiles(templateFolder, kDatabaseName, names);
    for (const QString& name : names) {
        if (name != kDatabaseName)
            continue;
        if (QFileInfo::exists(companyFolder + u'/' + name))
            continue;
        if (SilentCopy(templateFolder + u'/' + name, companyFolder + u'/') != 0)
            return false;
    }
    upgradeSearchIndexLogged(context);
    return true;
}

void CreateDatabase(const QString& databasePath)
{
    const QString schema = StoreSchemaText(QStringLiteral(":/store/schema.sql"));
    QFile::remove(databasePath);
    DatabaseConnection connection(databasePath, DatabaseConnection::FileAccess::Create);
    // Statements end with ";" at a line end; a trigger body holds inner ones, so
    // it is kept whole until its END.
    QString statement;
    for (const QString& line : schema.split(u'\n')) {
        if (line.trimmed().startsWith(QStringLiteral("--")))
            continue;
        statement += line + u'\n';
        const QString trimmed = statement.trimmed();
        const bool inTrigger = trimmed.startsWith(QStringLiteral("CREATE TRIGGER"));
        if (trimmed.endsWith(u';') && (!inTrigger || trimmed.endsWith(QStringLiteral("END;")))) {
            connection.execute(trimmed);
            statement.clear();
        }
    }
    connection.execute(QStringLiteral("PRAGMA journal_mode=DELETE"));
}
