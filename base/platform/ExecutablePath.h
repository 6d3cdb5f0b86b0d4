#pragma once
#include <QString>

// Full path of the running program file.
QString ExecutablePath();
