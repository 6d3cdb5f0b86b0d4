// The store's copies at 1,000,000 rows: the move of a SQLite store onto the
// server (and its second run, which adds nothing), and a backup of each
// engine restored into an empty store of the same engine. The server is the
// one FPHX_TEST_PGHOST names (its socket folder or host; user and database
// fphx, as scripts/test-postgresql makes them); without it only SQLite runs.
// Beside each copy, its floor: the same rows through the engine's own tool
// (psql's \copy into a table of the same shape, sqlite3's ATTACH and
// INSERT … SELECT into an empty store of the same schema, sqlite3's .backup
// of the same store), and the ratio.
#include "store/CompanyFolder.h"
#include "store/StoreCopy.h"
#include "store/internal/DatabaseConnection.h"
#include "tests/support/BenchMain.h"
#include "tests/support/BenchTable.h"
#include "tests/support/ProgramFolderFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

namespace {

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool onServer(benchmark::State& state, ProgramFolderFixture& folder, ProgramContext& context)
{
    if (qEnvironmentVariableIsEmpty("FPHX_TEST_PGHOST")) {
        state.SkipWithError("FPHX_TEST_PGHOST is not set");
        return false;
    }
    context = folder.context();
    context.store.engine = StoreSettings::Engine::Postgresql;
    context.store.host = qEnvironmentVariable("FPHX_TEST_PGHOST");
    context.store.databaseName = QStringLiteral("fphx");
    context.store.user = QStringLiteral("fphx");
    return true;
}

// Runs one of the engine's tools; its time, or a negative number when it failed.
double secondsOfTool(const QString& program, const QStringList& arguments, const QString& output = {})
{
    QProcess tool;
    if (!output.isEmpty())
        tool.setStandardOutputFile(output);
    double seconds = 0;
    bool ran = false;
    seconds = secondsOf([&] {
        tool.start(program, arguments);
        ran = tool.waitForFinished(-1) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    });
    if (!ran)
        qWarning("%s: %s", qPrintable(program), tool.readAllStandardError().constData());
    return ran ? seconds : -1;
}

const QString Columns = QStringLiteral("发票代码, 发票号码, 开票金额, 开票日期, 报销时间, 报销人, 报销方式, 校验码");

QStringList psql(const QString& command)
{
    return {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
        QStringLiteral("-h"), qEnvironmentVariable("FPHX_TEST_PGHOST"), QStringLiteral("-U"), QStringLiteral("fphx"),
        QStringLiteral("-d"), QStringLiteral("fphx"), QStringLiteral("-c"), command};
}

// psql's \copy of a SQLite file's rows into an empty table shaped as the
// company's (its constraints and indexes, without the counter's triggers).
double psqlCopySeconds(const QString& sqlitePath, const QString& taxNumber, const QString& scratch)
{
    const QString csv = scratch + QStringLiteral("/rows.csv");
    if (secondsOfTool(QStringLiteral("sqlite3"),
            {QStringLiteral("-csv"), sqlitePath,
                QStringLiteral("SELECT ") + Columns + QStringLiteral(" FROM 发票报销")},
            csv) < 0)
        return -1;
    const QString table = QStringLiteral("floor%1.发票报销").arg(QCoreApplication::applicationPid());
    const QString schema = table.section(u'.', 0, 0);
    if (secondsOfTool(QStringLiteral("psql"),
            psql(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1; "
                                "CREATE TABLE %2 (LIKE %3.发票报销 INCLUDING ALL)")
                     .arg(schema, table, CompanySchemaName(taxNumber)))) < 0)
        return -1;
    const double seconds = secondsOfTool(
        QStringLiteral("psql"), psql(QStringLiteral("\\copy %1 (%2) FROM '%3' CSV").arg(table, Columns, csv)));
    secondsOfTool(QStringLiteral("psql"), psql(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema)));
    QFile::remove(csv);
    return seconds;
}

// sqlite3's ATTACH and INSERT … SELECT of a backup into a copy of an empty store.
double sqliteAttachSeconds(const QString& emptyStore, const QString& backup, const QString& scratch)
{
    const QString target = scratch + QStringLiteral("/floor.db");
    QFile::remove(target);
    if (!QFile::copy(emptyStore, target))
        return -1;
    const double seconds = secondsOfTool(QStringLiteral("sqlite3"),
        {target,
            QStringLiteral(
                "ATTACH '%1' AS backup; BEGIN; INSERT INTO 发票报销 (%2) SELECT %2 FROM backup.发票报销; COMMIT;")
                .arg(backup, Columns)});
    QFile::remove(target);
    return seconds;
}

// sqlite3's .backup of a store into a new file.
double sqliteBackupSeconds(const QString& store, const QString& scratch)
{
    const QString target = scratch + QStringLiteral("/floor-backup.db");
    QFile::remove(target);
    const double seconds =
        secondsOfTool(QStringLiteral("sqlite3"), {store, QStringLiteral(".backup '%1'").arg(target)});
    QFile::remove(target);
    return seconds;
}

void reportFloor(benchmark::State& state, const char* ours, double floor, const std::string& name = "floor_s",
    const std::string& ratio = "ratio")
{
    if (floor < 0) {
        state.SkipWithError("the floor's tool failed");
        return;
    }
    state.counters[name] = floor;
    state.counters[ratio] = state.counters[ours] / floor;
}

QString newTaxNumber()
{
    static int made = 0;
    return QStringLiteral("copy%1x%2").arg(QCoreApplication::applicationPid()).arg(++made);
}

}  // namespace

static void MigrateToServer(benchmark::State& state)
{
    const int rows = int(state.range(0));
    ProgramFolderFixture source;
    ProgramFolderFixture company(newTaxNumber(), false, false);
    ProgramContext server;
    if (!onServer(state, company, server))
        return;
    BenchTable::Fill(source.context(), rows);
    for (auto _ : state) {
        MigrationResult first;
        MigrationResult second;
        state.counters["first_s"] = secondsOf([&] { first = MigrateToServer(source.databasePath(), server); });
        state.counters["second_s"] = secondsOf([&] { second = MigrateToServer(source.databasePath(), server); });
        state.counters["rows_per_s"] = rows / state.counters["first_s"];
        if (first.inserted != rows || second.inserted != 0 || second.alreadyPresent != rows || first.missing != 0 ||
            second.serverRows != rows)
            state.SkipWithError("the server does not hold every row once");
        QTemporaryDir scratch;
        reportFloor(
            state, "first_s", psqlCopySeconds(source.databasePath(), company.context().taxNumber, scratch.path()));
    }
}
BENCHMARK(MigrateToServer)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);

static void BackupAndRestore(benchmark::State& state, bool server)
{
    const int rows = int(state.range(0));
    ProgramFolderFixture sourceFolder(newTaxNumber(), true, !server);
    ProgramFolderFixture targetFolder(newTaxNumber(), true, !server);
    ProgramContext source = sourceFolder.context();
    ProgramContext target = targetFolder.context();
    if (server && !(onServer(state, sourceFolder, source) && onServer(state, targetFolder, target)))
        return;
    ProvisionCompanyFolder(source);
    ProvisionCompanyFolder(target);
    BenchTable::Fill(source, rows);
    QTemporaryDir dir;
    const QString emptyStore = dir.filePath(QStringLiteral("empty.db"));
    if (!server)
        QFile::copy(targetFolder.databasePath(), emptyStore);
    for (auto _ : state) {
        const QString backup = dir.filePath(QStringLiteral("backup.db"));
        state.counters["backup_s"] = secondsOf([&] { BackupStore(source, backup); });
        qint64 restored = 0;
        state.counters["restore_s"] = secondsOf([&] { restored = RestoreStore(target, backup, false); });
        state.counters["replace_s"] = secondsOf([&] { RestoreStore(target, backup, true); });
        if (restored != rows)
            state.SkipWithError("the restore does not hold every row");
        reportFloor(state, "restore_s",
            server ? psqlCopySeconds(backup, target.taxNumber, dir.path())
                   : sqliteAttachSeconds(emptyStore, backup, dir.path()));
        if (server)
            continue;
        state.counters["replace_ratio"] = state.counters["replace_s"] / state.counters["floor_s"];
        reportFloor(state, "backup_s", sqliteBackupSeconds(sourceFolder.databasePath(), dir.path()), "backup_floor_s",
            "backup_ratio");
    }
}
BENCHMARK_CAPTURE(BackupAndRestore, sqlite, false)->Arg(10000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BackupAndRestore, server, true)->Arg(10000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
