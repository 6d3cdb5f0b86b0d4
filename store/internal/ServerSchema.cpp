#include "store/internal/ServerSchema.h"

#include "base/ProgramContext.h"
#include "store/CompanyFolder.h"
#include "store/StoreError.h"
#include "store/internal/DatabaseConnection.h"

#include <QFile>

static void loadSchemaResource()
{
    Q_INIT_RESOURCE(store);
}

QString StoreSchemaText(const QString& resource)
{
    loadSchemaResource();
    QFile schemaFile(resource);
    if (!schemaFile.open(QIODevice::ReadOnly))
        throw StoreError(QStringLiteral("schema missing from the program"));
    return QString::fromUtf8(schemaFile.readAll());
}

namespace {

// What the catalogue shows of the company's schema, and what this account may do there.
struct SchemaState {
    bool schema = false;  // the schema exists
    bool table = false;  // 发票报销 exists
    bool counter = false;  // 发票报销_数量 exists
    bool oldCounter = false;  // ... in the shape of one row that every insert updates
    bool counterDefiner = false;  // its functions run with their owner's rights
    bool counterSkipsHeldSlots = false;  // ... and never wait for a slot another transaction holds
    bool mayUse = false;  // USAGE on the schema
    bool mayRead = false;  // SELECT on 发票报销
    bool mayCreateSchema = false;
    bool mayCreateTables = false;
    bool ownsTable = false;
    QString account;
};

SchemaState schemaState(const DatabaseConnection& connection, const QString& schema)
{
    const QString table = schema + QStringLiteral(".发票报销");
    const QString counter = schema + QStringLiteral(".发票报销_数量");
    QSqlQuery query = connection.run(
        QStringLiteral(
            "SELECT n IS NOT NULL, t IS NOT NULL, c IS NOT NULL, "
            "EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = c AND attname = 'id' AND NOT attisdropped), "
            "EXISTS (SELECT 1 FROM pg_proc WHERE pronamespace = n AND proname = '发票报销_计数增加' AND prosecdef), "
            "EXISTS (SELECT 1 FROM pg_proc WHERE pronamespace = n AND proname = '发票报销_计数增加' "
            "AND prosrc LIKE '%SKIP LOCKED%'), "
            "used, t IS NOT NULL AND has_table_privilege(t, 'SELECT'), "
            "has_database_privilege(current_database(), 'CREATE'), "
            "n IS NOT NULL AND has_schema_privilege(n, 'CREATE'), "
            "t IS NOT NULL AND pg_has_role((SELECT relowner FROM pg_class WHERE oid = t), 'USAGE'), "
            "CAST(current_user AS text) "
            // Names inside a schema are looked up only with the right to use it.
            "FROM (SELECT n, used, CASE WHEN used THEN to_regclass(CAST(? AS text)) END AS t, "
            "CASE WHEN used THEN to_regclass(CAST(? AS text)) END AS c "
            "FROM (SELECT n, n IS NOT NULL AND has_schema_privilege(n, 'USAGE') AS used "
            "FROM (SELECT to_regnamespace(CAST(? AS text)) AS n) AS named) AS usable) AS found"),
        {table, counter, schema});
    SchemaState state;
    if (!DatabaseConnection::next(query))
        return state;
    bool* const flags[] = {&state.schema, &state.table, &state.counter, &state.oldCounter, &state.counterDefiner,
        &state.counterSkipsHeldSlots, &state.mayUse, &state.mayRead, &state.mayCreateSchema, &state.mayCreateTables,
        &state.ownsTable};
    for (int i = 0; i < int(std::size(flags)); ++i)
        *flags[i] = query.value(i).toBool();
    state.account = query.value(int(std::size(flags))).toString();
    return state;
}

bool complete(const SchemaState& state)
{
    return state.schema && state.table && state.counter && !state.oldCounter && state.counterDefiner &&
        state.counterSkipsHeldSlots;
}

// Refuses, naming the account and the object, what this account can neither use nor create.
void checkRights(const SchemaState& state, const QString& schema)
{
    if (!state.schema && !state.mayCreateSchema)
        throw StoreError(QStringLiteral(
            "服务器上没有公司的模式 %1，账户“%2”也没有创建它的权限：请管理员先创建（见 README 的 GRANT 语句）")
                             .arg(schema, state.account));
    if (state.schema && !state.mayUse)
        throw StoreError(QStringLiteral("账户“%1”没有使用模式 %2 的权限（USAGE）").arg(state.account, schema));
    if (state.schema && (!state.table || !state.counter) && !state.mayCreateTables)
        throw StoreError(QStringLiteral("模式 %1 中缺少表 发票报销 或其计数器，账户“%2”也没有建表的权限")
                             .arg(schema, state.account));
    if (state.table && !state.mayRead)
        throw StoreError(QStringLiteral("账户“%1”没有读取表 %2.发票报销 的权限（SELECT）").arg(state.account, schema));
}

// The counter, its functions and their triggers; 发票报销 is locked against writes.
void createCounter(const DatabaseConnection& connection)
{
    connection.execute(StoreSchemaText(QStringLiteral(":/store/counter_postgresql.sql")));
    connection.execute(StoreSchemaText(QStringLiteral(":/store/counter_functions_postgresql.sql")));
}

// The earlier counter, whose trigger updated its one row for every row
// inserted, gives way to the slots; writers wait meanwhile, so the total is exact.
void convertCounter(const DatabaseConnection& connection)
{
    connection.execute(QStringLiteral("LOCK TABLE 发票报销 IN SHARE ROW EXCLUSIVE MODE"));
    connection.execute(QStringLiteral("DROP TRIGGER IF EXISTS 发票报销_增减 ON 发票报销"));
    connection.execute(QStringLiteral("DROP FUNCTION IF EXISTS 发票报销_计数()"));
    connection.execute(QStringLiteral("DROP TABLE 发票报销_数量"));
    createCounter(connection);
}

void replaceCounterFunctions(const DatabaseConnection& connection)
{
    connection.execute(QStringLiteral("LOCK TABLE 发票报销 IN SHARE ROW EXCLUSIVE MODE"));
    connection.execute(StoreSchemaText(QStringLiteral(":/store/counter_functions_postgresql.sql")));
}

// Inside the provisioning transaction, under its lock: what is still missing.
QString createMissing(const DatabaseConnection& connection, const QString& schema)
{
    const SchemaState state = schemaState(connection, schema);
    checkRights(state, schema);
    connection.execute(QStringLiteral("SET LOCAL client_min_messages = warning"));
    if (!state.schema)
        connection.execute(QStringLiteral("CREATE SCHEMA ") + schema);
    // The counter's functions keep this path: temporary tables come last, never before the counter.
    connection.execute(QStringLiteral("SET LOCAL search_path TO ") + schema + QStringLiteral(", pg_temp"));
    if (!state.table)
        connection.execute(StoreSchemaText(QStringLiteral(":/store/schema_postgresql.sql")));
    if (!state.counter) {
        connection.execute(QStringLiteral("LOCK TABLE 发票报销 IN SHARE ROW EXCLUSIVE MODE"));
        createCounter(connection);
    } else if (state.oldCounter) {
        if (!state.ownsTable)
            return QStringLiteral(
                "计数器仍是旧式的单行计数器：账户“%1”不是表 %2.发票报销 的所有者，无法改建（由管理员账户启动一次即可）")
                .arg(state.account, schema);
        convertCounter(connection);
    } else if (!state.counterDefiner) {
        if (!state.ownsTable)
            return QStringLiteral(
                "计数器的函数仍以调用者的权限运行，桌面账户须有写计数器的权限：账户“%1”不是表 %2.发票报销 的所有者，"
                "无法改建（由管理员账户启动一次即可）")
                .arg(state.account, schema);
        replaceCounterFunctions(connection);
    } else if (!state.counterSkipsHeldSlots && state.ownsTable) {
        // The earlier functions count right, only slower: a desk's account leaves them to the administrator's.
        replaceCounterFunctions(connection);
    }
    return {};
}

}  // namespace

QString ProvisionServerSchema(const ProgramContext& context)
{
    const QString schema = CompanySchemaName(context.taxNumber);
    DatabaseConnection connection(context.store);
    const SchemaState seen = schemaState(connection, schema);
    if (complete(seen)) {
        checkRights(seen, schema);
        return {};
    }
    connection.begin();
    try {
        // Desks of a new company starting at once provision it one after the other.
        connection.run(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('fphx 发票报销 provisioning'))"));
        const QString note = createMissing(connection, schema);
        connection.commit();
        return note;
    } catch (...) {
        connection.database().rollback();
        throw;
    }
}
