#include "store/CompanyFolder.h"

#include "base/ProgramContext.h"
#include "base/ProgramFiles.h"
#include "store/DatabaseConnection.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

static void loadSchemaResource()
{
    Q_INIT_RESOURCE(store);
}

namespace {
const QString kDatabaseName = QStringLiteral("fpbx.db");
}

bool ProvisionCompanyFolder(const ProgramContext& context)
{
    const QString companyFolder = context.companyFolder();
    if (!QFileInfo::exists(companyFolder))
        QDir().mkdir(companyFolder);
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
    return true;
}

void CreateDatabase(const QString& databasePath)
{
    loadSchemaResource();
    QFile schemaFile(QStringLiteral(":/store/schema.sql"));
    if (!schemaFile.open(QIODevice::ReadOnly))
        throw StoreError(QStringLiteral("schema missing from the program"));
    const QString schema = QString::fromUtf8(schemaFile.readAll());
    QFile::remove(databasePath);
    DatabaseConnection connection(databasePath, true);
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
