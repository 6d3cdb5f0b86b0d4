/*
 * Runs the store's checks and turns their results into lines of text and an exit code. The
 * callback runs only when parsing has chosen the command, and the company is loaded at that point,
 * through run.context().
 */
#include "ctl/CheckCommand.h"

#include "store/StoreCheck.h"

#include <CLI/CLI.hpp>

namespace {

// A line for each property checked ("正常" or "未检查"), then a line for each
// problem; the count of problems on standard error when there are any.
int checkStore(ControlRun& run)
{
    const QList<StoreCheckItem> items = CheckStore(run.context());
    int problems = 0;
    for (const StoreCheckItem& item : items) {
        // Problems are looked at before performed, so an item with problems never reads as
        // unchecked. An unchecked item without problems adds nothing to the count and leaves the
        // exit code at 0.
        const QString outcome = !item.problems.isEmpty() ? QStringLiteral("有问题")
            : !item.performed                            ? QStringLiteral("未检查")
                                                         : QStringLiteral("正常");
        run.out << item.what << QStringLiteral("：") << outcome << QStringLiteral("（") << item.note
                << QStringLiteral("）") << '\n';
        for (const QString& problem : item.problems)
            run.out << QStringLiteral("问题：") << item.what << QStringLiteral("：") << problem << '\n';
        problems += int(item.problems.size());
    }
    if (problems == 0)
        return ExitCode::Success;
    // Flushed first, so that the count follows the list when both streams go to one place.
    run.out.flush();
    run.err << QStringLiteral("数据库检查发现 %1 个问题").arg(problems) << Qt::endl;
    return ExitCode::Failure;
}

}  // namespace

void addCheckCommand(CLI::App& app, ControlRun& run, int& exitCode)
{
    CLI::App* command = app.add_subcommand("check",
        "checks that the store is sound: the file's integrity (SQLite), the unique key on "
        "(发票代码, 发票号码) with no key stored twice, and the counter equal to the number of rows");
    command->callback([&run, &exitCode] { exitCode = checkStore(run); });
}
