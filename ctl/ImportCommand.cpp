/*
 * Imports one workbook and reports how it went. WorkbookImport does the work and speaks through an
 * ImportProgress, which draws the progress and keeps the last message for this command to print.
 */
#include "ctl/ImportCommand.h"

#include "ctl/ImportProgress.h"
#include "import/WorkbookImport.h"

#include <CLI/CLI.hpp>

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

// The messages of the desk end lines with CR LF; a terminal wants LF.
QString lines(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

int importWorkbook(ControlRun& run, const QString& path)
{
    // Checked before run.context(), so that a mistyped name loads no company.
    if (!QFileInfo(path).isFile())
        throw FileError(QStringLiteral("找不到文件 %1").arg(QDir::toNativeSeparators(path)));
    const ProgramContext& context = run.context();
    ImportProgress progress(run.err, run.errIsTerminal);
    const bool completed = WorkbookImport(context, progress).importWorkbook(path);
    // The last message is then the reason for stopping and goes to standard error; after a
    // completed import it is the summary, on standard output.
    if (!completed) {
        run.err << lines(progress.lastMessage()) << Qt::endl;
        return ExitCode::Failure;
    }
    run.out << lines(progress.lastMessage()) << '\n';
    return ExitCode::Success;
}

}  // namespace

void addImportCommand(CLI::App& app, ControlRun& run, int& exitCode)
{
    CLI::App* command = app.add_subcommand("import",
        "stores the rows of a workbook (.xls or .xlsx) as the records window's import does, "
        "refusing invoices already stored; prints the same summary");
    // Filled during parsing, after this function has returned, so the callback shares ownership.
    auto file = std::make_shared<std::string>();
    command->add_option("FILE", *file, "the workbook: every sheet whose first row names the columns is imported")
        ->required();
    command->callback([&run, &exitCode, file] { exitCode = importWorkbook(run, QString::fromLocal8Bit(*file)); });
}
