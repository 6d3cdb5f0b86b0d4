/*
 * Takes one command from program start to exit code. It prepares the start, builds the parser and
 * lets each registration add its commands; parsing then calls the chosen command's callback, which
 * gets the company through ControlRun's context and stores its code in exitCode. Exceptions from
 * parsing or from the command end in the handlers after parse, and usage errors go on to
 * usageExit.
 */
#include "ctl/ControlProgram.h"

#include "base/AppError.h"
#include "base/ProgramStart.h"
#include "ctl/ControlContext.h"
#include "ctl/platform/Terminal.h"

#include <CLI/CLI.hpp>

#include <QCoreApplication>
#include <QDir>

#include <iostream>
#include <optional>

namespace {

// The first argument that is neither an option nor a command, when no command was given.
std::optional<QString> unknownCommand(const CLI::App& app)
{
    // Without a filter get_subcommands() returns the commands parsed, not the ones registered.
    if (!app.get_subcommands().empty())
        return std::nullopt;
    for (const std::string& argument : app.remaining()) {
        if (!argument.starts_with('-'))
            return QString::fromLocal8Bit(argument);
    }
    return std::nullopt;
}

int usageExit(const CLI::App& app, const CLI::ParseError& error, QTextStream& out, QTextStream& err)
{
    // QTextStream and std::cout keep separate buffers, so each is flushed before the other writes.
    out.flush();
    if (const std::optional<QString> command = unknownCommand(app)) {
        err << QStringLiteral("未知的命令：%1（fphxctl --help 列出所有命令）").arg(*command) << Qt::endl;
        return ExitCode::Usage;
    }
    err.flush();
    const int cliCode = app.exit(error, std::cout, std::cerr);
    std::cout.flush();
    // A request for help also arrives as a ParseError, with code 0; CLI11's other codes become 2.
    return cliCode == 0 ? ExitCode::Success : ExitCode::Usage;
}

// The places of the program folder given, or of fphxctl's own installation.
ProgramPlaces placesOf(const std::string& programFolder, const ProgramPlaces& own)
{
    if (programFolder.empty())
        return own;
    QString failure;
    const ProgramPlaces places = FindProgramPlaces(QDir::cleanPath(QString::fromLocal8Bit(programFolder)), &failure);
    if (!failure.isEmpty())
        throw AppError(failure);
    return places;
}

}  // namespace

int RunControl(int argc, char** argv, std::initializer_list<CommandRegistration> registrations)
{
    ProgramPlaces own;
    try {
        own = PrepareProgramStart();
    } catch (const AppError& error) {
        // The streams out and err do not exist yet.
        QTextStream(stderr) << QStringLiteral("出现异常：") << error.message() << Qt::endl;
        return ExitCode::Failure;
    }
    QCoreApplication application(argc, argv);
    KeepSystemPlugins(own);
    QTextStream out(stdout);
    QTextStream err(stderr);

    CLI::App app(
        "管理电子发票报销记录：公司的数据库（SQLite 或 PostgreSQL 服务器）的查询、导出、导入、检查与复制。", "fphxctl");
    app.require_subcommand(1);
    std::string programFolder;
    app.add_option("--program-folder", programFolder,
           "the program folder of the installation whose config.ini names the company and its store "
           "(default: fphxctl's own installation)")
        ->check(CLI::ExistingDirectory);

    std::optional<ProgramContext> context;
    ControlRun run {[&]() -> const ProgramContext& {
                        // Loaded at the first call and kept, so --help loads no company, and
                        // programFolder is read only after parsing has filled it. When loading
                        // throws, context stays empty.
                        if (!context)
                            context = LoadControlContext(placesOf(programFolder, own));
                        return *context;
                    },
        out, err, IsTerminal(stderr)};
    // One variable serves all commands, as require_subcommand(1) lets just one run.
    int exitCode = ExitCode::Success;
    for (CommandRegistration registration : registrations)
        registration(app, run, exitCode);

    try {
        // Parsing also runs the chosen command's callback.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // ParseError derives from std::exception, so its handler must stand before the general
        // one. A ValidationError thrown inside a callback lands here too.
        return usageExit(app, error, out, err);
    } catch (const AppError& error) {
        out.flush();
        err << QStringLiteral("出现异常：") << error.message() << Qt::endl;
        return ExitCode::Failure;
    } catch (const std::exception& error) {
        out.flush();
        err << QStringLiteral("出现异常：") << QString::fromLocal8Bit(error.what()) << Qt::endl;
        return ExitCode::Failure;
    }
    out.flush();
    err.flush();
    return exitCode;
}
