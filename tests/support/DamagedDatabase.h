#pragma once
#include "base/ProgramContext.h"
#include "tests/support/EngineShell.h"

#include <QFile>
#include <QList>

// Overwrites a table page in the middle of the company database, so that the
// rows stored there can no longer be read. Every connection must be closed.
inline void DamageMiddleTablePage(const ProgramContext& context)
{
    EngineShell(context).execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    QFile file(context.databasePath());
    if (!file.open(QIODevice::ReadWrite))
        qFatal("cannot open the database file");
    const QByteArray bytes = file.readAll();
    const int pageSize = (quint8(bytes[16]) << 8) | quint8(bytes[17]);
    QList<qint64> tableLeaves;  // pages that begin with the header of a table b-tree leaf
    for (qint64 at = pageSize; at + pageSize <= bytes.size(); at += pageSize) {
        if (bytes[at] == 0x0D)
            tableLeaves << at;
    }
    file.seek(tableLeaves.at(tableLeaves.size() / 2));
    file.write(QByteArray(pageSize, '\xA5'));
}
