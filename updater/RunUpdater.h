#pragma once
#include "updater/UpdateProcedure.h"

#include <QStringList>

#include <memory>

class UpdaterWindow;

// The updater's application title.
inline const QString UpdaterTitle = QStringLiteral("更新程序");

// The window for the program's arguments (the desk's file name and the flag),
// with the update started, or nothing when the program is to end: without
// both arguments after the message "不能单独启动", with a flag that is not an
// integer after the standard error box.
std::unique_ptr<UpdaterWindow> CreateUpdaterWindow(const QStringList& arguments, const UpdateProcedure::Context& base);

// The whole Update program; always 0.
int RunUpdater(int argc, char** argv);
