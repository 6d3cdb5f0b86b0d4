/*
 * Reads the link /proc/self/exe without throwing; a failed read gives an empty path.
 */
#include "base/platform/ExecutablePath.h"

#include <filesystem>
#include <system_error>

QString ExecutablePath()
{
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? QString() : QString::fromStdString(path.string());
}
