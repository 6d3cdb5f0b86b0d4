// Desks of one company recording at once on a server: N processes (1, 4, 16,
// 64) each record distinct invoices through the desk's store session for a
// few seconds while one more imports 10,000 rows in the import's batches.
// Prints recordings per second and the p50/p99 of one recording for each N,
// with the slotted counter, with the earlier one-row counter, and with no
// counter at all (the floor: the table's own insert and commit). Each desk
// records flat out, and then once every 100 ms (far busier than an operator).
// Beside the slotted counter, when pgbench is installed, the engine's own
// rate: pgbench running the desk's statements (BEGIN; the insert returning
// its transaction; COMMIT; the count; prepared) with as many clients on the
// same company while the same import runs, and the desks' rate as a share of
// it.
// Run by hand against a throw-away server: FPHX_TEST_PGHOST names its socket
// folder; an argument N measures N desks only.
#include "store/CompanyFolder.h"
#include "store/StoreSession.h"
#include "store/internal/DatabaseConnection.h"
#include "store/internal/ReimbursementBatch.h"
#include "tests/support/BenchTable.h"
#include "tests/support/ProgramFolderFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

namespace {

constexpr int Seconds = 5;
constexpr int ImportRows = 10000;
constexpr double P99GoalMs = 20;
constexpr int PacedIntervalMs = 100;

ProgramContext serverContext(const QString& taxNumber)
{
    ProgramContext context;
    context.taxNumber = taxNumber;
    context.store.engine = StoreSettings::Engine::Postgresql;
    context.store.host = qEnvironmentVariable("FPHX_TEST_PGHOST");
    context.store.databaseName = QStringLiteral("fphx");
    context.store.user = QStringLiteral("fphx");
    return context;
}

ReimbursementValues invoice(const QString& code, int number)
{
    return {QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0')), code, ReimbursementTimeNow(),
        QStringLiteral("0"), QString(), QStringLiteral("20260301"), QStringLiteral("12.30"), QStringLiteral("张三")};
}

// One desk: records for Seconds, one recording every intervalMs (0: flat
// out), and prints each recording's milliseconds.
int runDesk(const QString& taxNumber, int desk, int intervalMs)
{
    StoreSession store(serverContext(taxNumber));
    const QString code = QStringLiteral("10%1").arg(desk, 8, 10, QLatin1Char('0'));
    QTextStream out(stdout);
    // The session's first recording prepares its statements, as a desk's
    // first scan of the day does; it is not timed.
    store.record(invoice(code, 0));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    for (int i = 1; std::chrono::steady_clock::now() < end; ++i) {
        const auto start = std::chrono::steady_clock::now();
        store.record(invoice(code, i));
        out << std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() << '\n';
        if (intervalMs > 0)
            std::this_thread::sleep_until(start + std::chrono::milliseconds(intervalMs));
    }
    return 0;
}

// The import: ImportRows rows in batches, each committed.
int runImport(const QString& taxNumber)
{
    const DatabaseConnection connection(serverContext(taxNumber));
    ReimbursementBatch batch(connection);
    for (int done = 0; done < ImportRows;) {
        connection.begin();
        for (int i = 0; i < ReimbursementBatch::MaxRows && done < ImportRows; ++i)
            batch.add(invoice(QStringLiteral("9999999999"), done++));
        batch.flush();
        connection.commit();
    }
    return 0;
}

// The counter of an earlier version: one row, updated by every row inserted.
void useOneRowCounter(const ProgramContext& context)
{
    const DatabaseConnection connection(context);
    connection.execute(QStringLiteral(
        "DROP TRIGGER 发票报销_增加 ON 发票报销; DROP TRIGGER 发票报销_删除 ON 发票报销; DROP TRIGGER 发票报销_清空 ON "
        "发票报销;"
        "DROP TABLE 发票报销_数量;"
        "CREATE TABLE 发票报销_数量 (id integer PRIMARY KEY CHECK (id = 1), 数量 bigint NOT NULL);"
        "INSERT INTO 发票报销_数量 (id, 数量) SELECT 1, count(*) FROM 发票报销;"
        "CREATE FUNCTION 发票报销_计数() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF TG_OP = 'INSERT' THEN "
        "UPDATE 发票报销_数量 SET 数量 = 数量 + 1 WHERE id = 1; ELSE UPDATE 发票报销_数量 SET 数量 = 数量 - 1 WHERE id "
        "= 1; "
        "END IF; RETURN NULL; END; $$;"
        "CREATE TRIGGER 发票报销_增减 AFTER INSERT OR DELETE ON 发票报销 FOR EACH ROW EXECUTE FUNCTION "
        "发票报销_计数();"));
}

// The floor: no counter, the table's own insert and commit alone.
void useNoCounter(const ProgramContext& context)
{
    const DatabaseConnection connection(context);
    connection.execute(QStringLiteral("DROP TRIGGER 发票报销_增加 ON 发票报销; DROP TRIGGER 发票报销_删除 ON 发票报销; "
                                      "DROP TRIGGER 发票报销_清空 ON 发票报销;"));
}

// This program importing ImportRows rows into the company, in a process of its own.
std::unique_ptr<QProcess> startImport(const QString& taxNumber)
{
    auto import = std::make_unique<QProcess>();
    import->start(QCoreApplication::applicationFilePath(), {QStringLiteral("import"), taxNumber});
    return import;
}

// pgbench of the PostgreSQL installed beside the server, if any.
QString pgbenchProgram()
{
    const QStringList folders =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder) {
        const QString program = QStringLiteral("/usr/lib/postgresql/%1/bin/pgbench").arg(*folder);
        if (QFileInfo(program).isExecutable())
            return program;
    }
    return {};
}

// The desk's statements as pgbench runs them: each client its own 发票代码.
const char* const PgbenchScript =
    "\\set n random(1, 99999999)\n"
    "BEGIN;\n"
    "INSERT INTO 发票报销 (发票号码, 发票代码, 报销时间, 报销方式, 校验码, 开票日期, 开票金额, 报销人) "
    "VALUES (lpad(CAST(:n AS text), 8, '0'), '20' || lpad(CAST(:client_id AS text), 8, '0'), "
    "CAST(date_trunc('second', localtimestamp) AS text), 0, '', '20260301', 12.30, '张三') "
    "ON CONFLICT (发票代码, 发票号码) DO NOTHING RETURNING CAST(pg_current_xact_id() AS text);\n"
    "COMMIT;\n"
    "SELECT coalesce(sum(数量), 0) FROM 发票报销_数量;\n";

struct Rate {
    double perSecond = 0;
    std::vector<double> samples;
};

// pgbench's recordings per second and their latencies on the company, with
// as many clients as desks, flat out or paced like the desks, beside the same
// import as the desks had.
std::optional<Rate> pgbenchRate(const ProgramContext& context, int desks, int intervalMs)
{
    const QString program = pgbenchProgram();
    QTemporaryDir work;
    QFile script(work.filePath(QStringLiteral("desk.sql")));
    if (program.isEmpty() || !script.open(QIODevice::WriteOnly) || script.write(PgbenchScript) < 0)
        return std::nullopt;
    script.close();
    QStringList arguments {QStringLiteral("-n"), QStringLiteral("-M"), QStringLiteral("prepared"), QStringLiteral("-c"),
        QString::number(desks), QStringLiteral("-j"), QString::number(std::min(desks, 2)), QStringLiteral("-T"),
        QString::number(Seconds), QStringLiteral("-l"), QStringLiteral("--log-prefix"),
        work.filePath(QStringLiteral("latency")), QStringLiteral("-f"), script.fileName(), QStringLiteral("-h"),
        context.store.host, QStringLiteral("-U"), context.store.user, context.store.databaseName};
    if (intervalMs > 0)
        arguments << QStringLiteral("-R") << QString::number(desks * 1000 / intervalMs);
    QProcess pgbench;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(
        QStringLiteral("PGOPTIONS"), QStringLiteral("-c search_path=") + CompanySchemaName(context.taxNumber));
    pgbench.setProcessEnvironment(environment);
    const std::unique_ptr<QProcess> import = startImport(context.taxNumber);
    pgbench.start(program, arguments);
    const bool finished = pgbench.waitForFinished(60000);
    import->waitForFinished(-1);
    if (!finished || pgbench.exitCode() != 0) {
        std::printf("pgbench: %s\n", pgbench.readAllStandardError().trimmed().constData());
        return std::nullopt;
    }
    Rate rate;
    for (const QFileInfo& log : QDir(work.path()).entryInfoList({QStringLiteral("latency*")}, QDir::Files)) {
        QFile lines(log.filePath());
        if (!lines.open(QIODevice::ReadOnly))
            continue;
        // client transaction microseconds script epoch microseconds
        while (!lines.atEnd()) {
            const QList<QByteArray> fields = lines.readLine().simplified().split(' ');
            if (fields.size() > 2)
                rate.samples.push_back(fields[2].toDouble() / 1000);
        }
    }
    rate.perSecond = rate.samples.size() / double(Seconds);
    return rate;
}

void printPgbench(const ProgramContext& context, int desks, int intervalMs, double deskRate)
{
    const std::optional<Rate> engine = pgbenchRate(context, desks, intervalMs);
    if (!engine || engine->samples.empty()) {
        std::printf("pgbench  (not installed or failed: no engine rate)\n");
        return;
    }
    std::printf("pgbench  %-9s N=%-3d %6.0f recordings/s  p50 %6.2f ms  p99 %7.2f ms  (slots at %.2f of it)\n",
        intervalMs > 0 ? "paced" : "flat out", desks, engine->perSecond, BenchTable::Quantile(engine->samples, 0.5),
        BenchTable::Quantile(engine->samples, 0.99), deskRate / engine->perSecond);
    std::fflush(stdout);
}

void measure(const QString& counter, int desks, int intervalMs)
{
    static int made = 0;
    const QString taxNumber = QStringLiteral("desks%1x%2").arg(QCoreApplication::applicationPid()).arg(++made);
    ProgramContext context = serverContext(taxNumber);
    ProgramFolderFixture folder(taxNumber, false, false);
    context.places = folder.context().places;
    if (!ProvisionCompanyFolder(context)) {
        std::printf("provisioning failed\n");
        return;
    }
    BenchTable::Fill(context, 100000);
    if (counter == QLatin1String("one row"))
        useOneRowCounter(context);
    if (counter == QLatin1String("none"))
        useNoCounter(context);
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < desks; ++i) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(
            self, {QStringLiteral("desk"), taxNumber, QString::number(i), QString::number(intervalMs)});
    }
    processes.push_back(startImport(taxNumber));
    std::vector<double> samples;
    for (size_t i = 0; i < processes.size(); ++i) {
        processes[i]->waitForFinished(-1);
        for (const QByteArray& line : processes[i]->readAllStandardOutput().split('\n')) {
            if (!line.isEmpty())
                samples.push_back(line.toDouble());
        }
    }
    const double p99 = BenchTable::Quantile(samples, 0.99);
    const bool goalCase = desks == 16 && counter == QLatin1String("slots");
    std::printf("%-8s %-9s N=%-3d %6.0f recordings/s  p50 %6.2f ms  p99 %7.2f ms%s\n", qPrintable(counter),
        intervalMs > 0 ? "paced" : "flat out", desks, samples.size() / double(Seconds),
        BenchTable::Quantile(samples, 0.5), p99,
        !goalCase              ? ""
            : p99 <= P99GoalMs ? "  (goal p99 ≤ 20 ms: met)"
                               : "  (goal p99 ≤ 20 ms: missed)");
    std::fflush(stdout);
    if (counter == QLatin1String("slots"))
        printPgbench(context, desks, intervalMs, samples.size() / double(Seconds));
    DatabaseConnection(context.store)
        .execute(QStringLiteral("SET client_min_messages TO warning; DROP SCHEMA ") + CompanySchemaName(taxNumber) +
            QStringLiteral(" CASCADE"));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == QLatin1String("desk"))
        return runDesk(arguments.value(2), arguments.value(3).toInt(), arguments.value(4).toInt());
    if (arguments.value(1) == QLatin1String("import"))
        return runImport(arguments.value(2));
    if (qEnvironmentVariableIsEmpty("FPHX_TEST_PGHOST")) {
        std::printf("FPHX_TEST_PGHOST must name the socket folder of a throw-away server\n");
        return 1;
    }
    // An argument N measures N desks alone.
    const int only = arguments.value(1).toInt();
    for (const int intervalMs : {0, PacedIntervalMs})
        for (const QString& counter : {QStringLiteral("slots"), QStringLiteral("one row"), QStringLiteral("none")})
            for (const int desks : {1, 4, 16, 64})
                if (only == 0 || desks == only)
                    measure(counter, desks, intervalMs);
    return 0;
}
