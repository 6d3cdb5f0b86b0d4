/*
 * Times the bare database work of recording one invoice, through SQLite's C API or libpq according
 * to the context's store. Either path keeps one connection, prepares the insert and the count
 * once, and builds each round's values before its clock starts. The rows stay in the company's
 * database, so a caller has to pass numbers not used before: a duplicate inserts nothing and would
 * be timed as different work.
 */
#include "tests/desk/RawScanFloor.h"

#include "store/CompanyFolder.h"
#include "store/Reimbursements.h"

#include <QStringList>

#include <chrono>
#include <memory>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// The order of $1 to $8 is that of insertValues; change both together.
const char* const Insert =
    "INSERT INTO 发票报销 (发票号码, 发票代码, 报销时间, 报销方式, 校验码, 开票日期, 开票金额, 报销人) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (发票代码, 发票号码) DO NOTHING";
const char* const Count = "SELECT coalesce(sum(数量), 0) FROM 发票报销_数量";

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The eight values of the insert for the payload's invoice.
QList<QByteArray> insertValues(const QString& payloadPattern, int number)
{
    // The pattern 01,10,999999999999,%1,88.50,20190401,... with 70000000 gives code 999999999999
    // from field 2 and number 70000000 from field 3. A fully digital invoice has an empty field 2,
    // which split keeps, so the later indexes hold. The pattern needs at least seven fields.
    const QStringList fields = payloadPattern.arg(number).split(u',');
    const QStringList values {fields[3], fields[2], ReimbursementTimeNow(), QStringLiteral("0"), fields[6], fields[5],
        fields[4], QStringLiteral("张三")};
    QList<QByteArray> bytes;
    for (const QString& value : values)
        bytes << value.toUtf8();
    return bytes;
}

std::vector<double> sqliteSamples(const ProgramContext& context, const QString& payloadPattern, int first, int count)
{
    sqlite3* opened = nullptr;
    sqlite3_open_v2(context.databasePath().toUtf8().constData(), &opened, SQLITE_OPEN_READWRITE, nullptr);
    // SQLite usually hands out a handle even when opening fails, and that one needs closing too;
    // the failure then shows in the exec below.
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(opened, sqlite3_close);
    if (!db ||
        sqlite3_exec(db.get(), "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
        return {};
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* counted = nullptr;
    // Turns $1 into ?1, SQLite's numbered parameter, so bind index and value agree with the
    // server's.
    QByteArray insertText(Insert);
    insertText.replace('$', '?');
    sqlite3_prepare_v2(db.get(), insertText.constData(), -1, &insert, nullptr);
    sqlite3_prepare_v2(db.get(), Count, -1, &counted, nullptr);
    std::vector<double> samples;
    for (int next = first; insert && counted && next < first + count; ++next) {
        const QList<QByteArray> values = insertValues(payloadPattern, next);
        const Clock::time_point start = Clock::now();
        // SQLITE_STATIC makes no copy, so values has to outlive the step.
        for (int i = 0; i < values.size(); ++i)
            sqlite3_bind_text(insert, i + 1, values[i].constData(), int(values[i].size()), SQLITE_STATIC);
        // There is no BEGIN: the insert commits within its own step.
        sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_step(counted);
        sqlite3_reset(counted);
        samples.push_back(millisecondsSince(start));
    }
    // Statements have to go before the connection, since sqlite3_close refuses while one remains.
    sqlite3_finalize(insert);
    sqlite3_finalize(counted);
    return samples;
}

// Takes ownership of the result, so the status is read before PQclear. A null result reads as a
// fatal error. Tuples count as success because the insert's RETURNING and the count answer with
// them.
bool commandOk(PGconn* server, PGresult* result)
{
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
    PQclear(result);
    return ok && PQstatus(server) == CONNECTION_OK;
}

std::vector<double> serverSamples(const ProgramContext& context, const QString& payloadPattern, int first, int count)
{
    const QByteArray conninfo = QStringLiteral("host='%1' port=%2 dbname='%3' user='%4'")
                                    .arg(context.store.host)
                                    .arg(context.store.port)
                                    .arg(context.store.databaseName, context.store.user)
                                    .toUtf8();
    const std::unique_ptr<PGconn, decltype(&PQfinish)> server(PQconnectdb(conninfo.constData()), PQfinish);
    // Comes before the prepares, because the statements name their tables without a schema.
    const QByteArray path = (QStringLiteral("SET search_path TO ") + CompanySchemaName(context.taxNumber)).toUtf8();
    const QByteArray insert = QByteArray(Insert) + " RETURNING CAST(pg_current_xact_id() AS text)";
    if (PQstatus(server.get()) != CONNECTION_OK || !commandOk(server.get(), PQexec(server.get(), path.constData())) ||
        !commandOk(server.get(), PQprepare(server.get(), "insert", insert.constData(), 8, nullptr)) ||
        !commandOk(server.get(), PQprepare(server.get(), "count", Count, 0, nullptr)))
        return {};
    std::vector<double> samples;
    for (int next = first; next < first + count; ++next) {
        const QList<QByteArray> values = insertValues(payloadPattern, next);
        const char* parameters[8];
        for (int i = 0; i < 8; ++i)
            parameters[i] = values[i].constData();
        const Clock::time_point start = Clock::now();
        // Four round trips, with the count after the commit; the first failure skips the rest, and
        // the samples gathered so far are discarded with it.
        const bool ok = commandOk(server.get(), PQexec(server.get(), "BEGIN")) &&
            commandOk(server.get(), PQexecPrepared(server.get(), "insert", 8, parameters, nullptr, nullptr, 0)) &&
            commandOk(server.get(), PQexec(server.get(), "COMMIT")) &&
            commandOk(server.get(), PQexecPrepared(server.get(), "count", 0, nullptr, nullptr, nullptr, 0));
        if (!ok)
            return {};
        samples.push_back(millisecondsSince(start));
    }
    return samples;
}

}  // namespace

std::vector<double> RawScanFloorSamples(
    const ProgramContext& context, const QString& payloadPattern, int first, int count)
{
    return context.store.onServer() ? serverSamples(context, payloadPattern, first, count)
                                    : sqliteSamples(context, payloadPattern, first, count);
}
