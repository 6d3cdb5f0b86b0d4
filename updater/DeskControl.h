#pragma once
#include <QString>

#include <functional>

// What the updater does to the desk: close a running one before installing,
// and start it again afterwards. Tests put their own in place.
struct DeskControl {
    // Returns once no desk runs any more (or waiting is given up).
    std::function<void()> closeRunningDesk;
    // Starts the program at this full path, detached.
    std::function<void(const QString& path)> startDesk;

    // The real thing for the desk program at deskPath.
    static DeskControl ForDeskAt(const QString& deskPath);
};
