#pragma once
#include "base/ProgramContext.h"

#include <QTextStream>

#include <functional>

namespace CLI {
class App;
}

// What every command of fphxctl gets: the program folder's context (loaded
// on first use; throws AppError when config.ini or the store is unusable),
// and the streams it writes to.
struct ControlRun {
    std::function<const ProgramContext&()> context;
    QTextStream& out;  // standard output
    QTextStream& err;  // standard error
    bool errIsTerminal = false;
};

// Registers commands on the app; each command's callback returns its exit code
// through the int it is given. Exit codes: 0 success, 1 the operation failed,
// 2 usage error.
using CommandRegistration = void (*)(CLI::App& app, ControlRun& run, int& exitCode);

// The exit codes of every command.
namespace ExitCode {
inline constexpr int Success = 0;
inline constexpr int Failure = 1;
inline constexpr int Usage = 2;
}  // namespace ExitCode
