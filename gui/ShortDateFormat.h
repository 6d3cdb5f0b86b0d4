#pragma once
#include <QString>

// The short date form of the Chinese desk's system (such as 2019/4/9), which
// date pickers show whatever the locale of the machine.
QString ShortDateFormat();
