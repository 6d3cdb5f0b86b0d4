#pragma once
#include <QList>
#include <QString>
#include <QStringList>

struct ProgramContext;

// One property of a sound company store, as checked.
struct StoreCheckItem {
    QString what;  // what was checked
    QString note;  // how, or why it could not be checked here
    QStringList problems;  // a line for each problem found; empty when it holds
    bool performed = true;  // false when this engine offers no such check
};

// Checks the company store without holding any lock longer than a statement
// (desks may keep working meanwhile): the file's integrity (SQLite's
// integrity_check; a server keeps its own pages and offers no such check),
// the unique key on (发票代码, 发票号码) and no key stored twice, the triggers
// that keep the counter, and the counter equal to the number of rows, both
// read in one snapshot. Throws StoreUnreachableError when the store cannot be
// reached; another failure of a check is a problem of that check.
QList<StoreCheckItem> CheckStore(const ProgramContext& context);
