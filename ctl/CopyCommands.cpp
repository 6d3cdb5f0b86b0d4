/*
 * Registers the commands that copy the company store, and runs them. Each callback goes through
 * runCopy, which sets the exit code and turns an AppError into one line of text. The copying is
 * done by BackupStore, RestoreStore and MigrateToServer, which report through the callback of a
 * CopyProgressLines. That object lives in a scope of its own, so its bar is closed before a result
 * or an error is written.
 */
#include "ctl/CopyCommands.h"

#include "base/AppError.h"
#include "store/StoreCopy.h"

#include <CLI/CLI.hpp>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <memory>

namespace {

constexpr int BarWidth = 30;
constexpr int RedrawIntervalMs = 100;

// A copy's progress on standard error: a bar redrawn in place on a terminal,
// a plain line at every tenth otherwise (for a log file).
class CopyProgressLines {
public:
    // Keeps a reference to run, which must outlive this object.
    CopyProgressLines(const ControlRun& run, const QString& action) : run_(run), action_(action) { }
    // Closes the bar on an exception too, so that the error message starts on a line of its own.
    ~CopyProgressLines() { endBar(); }

    void show(qint64 done, qint64 total)
    {
        // A copy with nothing to do counts as finished, which also avoids a division by zero.
        const int percent = total > 0 ? int(done * 100 / total) : 100;
        if (run_.errIsTerminal) {
            // The last step is drawn whatever the interval, or the bar could stop short of 100%.
            // Before the first drawing drawn_ is not valid, so that one is not held back either.
            if (done < total && drawn_.isValid() && drawn_.elapsed() < RedrawIntervalMs)
                return;
            drawn_.start();
            // At 47 percent 14 of the 30 places are filled, as 1410 / 100 is rounded down, and 16
            // are dashes.
            const int filled = percent * BarWidth / 100;
            run_.err << QStringLiteral("\r%1 [%2%3] %4%")
                            .arg(action_, QString(filled, u'#'), QString(BarWidth - filled, u'-'))
                            .arg(percent, 3);
            run_.err.flush();
            barShown_ = true;
            return;
        }
        // Steps at 41, 47 and 52 percent print lines for 41 and 52 only, since 47 falls in the
        // same tenth as 41. lastTenth_ starts at -1, so that 0 percent is printed too.
        if (percent / 10 == lastTenth_)
            return;
        lastTenth_ = percent / 10;
        run_.err << QStringLiteral("%1：%2%（%3/%4）").arg(action_).arg(percent).arg(done).arg(total) << Qt::endl;
    }
    // The function returned holds this object's address and must not be called once the object is
    // gone.
    CopyProgress callback()
    {
        return [this](qint64 done, qint64 total) { show(done, total); };
    }
    void endBar()
    {
        if (!barShown_)
            return;
        run_.err << '\n';
        run_.err.flush();
        barShown_ = false;
    }

private:
    const ControlRun& run_;
    QString action_;
    QElapsedTimer drawn_;
    int lastTenth_ = -1;
    bool barShown_ = false;
};

QString absolutePath(const std::string& file)
{
    // The argument is in the locale's encoding, and a relative name is resolved against the
    // current folder, not the program folder.
    return QFileInfo(QString::fromLocal8Bit(file.c_str())).absoluteFilePath();
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Runs a command's work; a failure is a line on standard error naming what
// failed and why, and exit code 1.
template <typename Work>
void runCopy(ControlRun& run, int& exitCode, const QString& failed, Work work)
{
    // Only AppError ends here; other exceptions go on through the parser to the handlers in
    // RunControl.
    try {
        work();
        exitCode = ExitCode::Success;
    } catch (const AppError& error) {
        run.out.flush();
        run.err << failed << QStringLiteral("：") << error.message() << Qt::endl;
        exitCode = ExitCode::Failure;
    }
}

void addBackup(CLI::App& app, ControlRun& run, int& exitCode)
{
    CLI::App* command = app.add_subcommand("backup",
        "writes a consistent copy of the company store into the new SQLite file FILE while desks keep working");
    auto file = std::make_shared<std::string>();
    command->add_option("FILE", *file, "the backup file to write; it must not exist yet")->required();
    command->callback([&run, &exitCode, file] {
        runCopy(run, exitCode, QStringLiteral("备份失败"), [&] {
            const QString path = absolutePath(*file);
            {
                CopyProgressLines progress(run, QStringLiteral("备份"));
                BackupStore(run.context(), path, progress.callback());
            }
            // Counted in the written file itself, not taken from the progress reports.
            const QString rows = CountFileRecords(path);
            run.out << QStringLiteral("备份完成：%1 条记录，%2").arg(rows, shown(path)) << '\n';
        });
    });
}

void addRestore(CLI::App& app, ControlRun& run, int& exitCode)
{
    CLI::App* command = app.add_subcommand(
        "restore", "puts the rows of the backup file FILE into the company store, which must be empty unless --force");
    auto file = std::make_shared<std::string>();
    auto force = std::make_shared<bool>(false);
    command->add_option("FILE", *file, "a backup file written by fphxctl backup")->required();
    command->add_flag("--force", *force, "replace the rows the store holds with the backup's");
    command->callback([&run, &exitCode, file, force] {
        runCopy(run, exitCode, QStringLiteral("恢复失败"), [&] {
            const QString path = absolutePath(*file);
            qint64 rows = 0;
            try {
                CopyProgressLines progress(run, QStringLiteral("恢复"));
                rows = RestoreStore(run.context(), path, *force, progress.callback());
            } catch (const StoreNotEmptyError& error) {
                // The hint about --force belongs to the command line, so it is added here and the
                // error thrown again with its type unchanged.
                throw StoreNotEmptyError(error.message() + QStringLiteral("（要以备份替换现有记录，请加 --force）"));
            }
            run.out << QStringLiteral("恢复完成：%1 条记录，来自 %2").arg(rows).arg(shown(path)) << '\n';
        });
    });
}

void migrate(ControlRun& run, const std::string& from)
{
    const ProgramContext& context = run.context();
    if (!context.store.onServer())
        throw AppError(
            QStringLiteral("config.ini 的 [数据库] Type 不是 postgresql：请先在 config.ini 中设置要迁移到的服务器"));
    // databasePath() names the company's SQLite file even while config.ini points at a server.
    const QString source = from.empty() ? context.databasePath() : absolutePath(from);
    MigrationResult result;
    {
        CopyProgressLines progress(run, QStringLiteral("迁移"));
        result = MigrateToServer(source, context, progress.callback());
    }
    run.out << QStringLiteral("迁移完成：%1 中 %2 条记录，新增 %3 条，服务器上已有 %4 条；服务器现有 %5 条记录")
                   .arg(shown(source))
                   .arg(result.sourceRows)
                   .arg(result.inserted)
                   .arg(result.alreadyPresent)
                   .arg(result.serverRows)
            << '\n';
    // The figures above are written first, so a migration with missing rows shows them and still
    // ends with exit code 1.
    if (result.missing > 0)
        throw AppError(
            QStringLiteral("%1 条源记录不在服务器上（迁移期间被删除？），请核对后再次迁移").arg(result.missing));
}

void addMigrate(CLI::App& app, ControlRun& run, int& exitCode)
{
    CLI::App* command = app.add_subcommand("migrate",
        "copies the company's SQLite store into its schema on the server that config.ini names; "
        "running it again adds nothing");
    // CLI11 writes into these while parsing: the callback owns them, so they
    // live as long as the command.
    auto toServer = std::make_shared<bool>(false);
    auto from = std::make_shared<std::string>();
    command->add_flag("--to-server", *toServer, "copy onto the PostgreSQL server of config.ini [数据库]")->required();
    command->add_option("--from", *from, "another SQLite store to copy (default: the company's own fpbx.db)");
    command->callback([&run, &exitCode, toServer, from] {
        runCopy(run, exitCode, QStringLiteral("迁移失败"), [&] { migrate(run, *from); });
    });
}

}  // namespace

void addCopyCommands(CLI::App& app, ControlRun& run, int& exitCode)
{
    addBackup(app, run, exitCode);
    addRestore(app, run, exitCode);
    addMigrate(app, run, exitCode);
}
