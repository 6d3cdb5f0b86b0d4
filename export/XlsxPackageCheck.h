#pragma once
#include <QList>
#include <QString>

// Reads back an .xlsx package just written and says what is wrong with it, or
// nothing. libxlsxwriter does not look at its writes to its temporary files, so
// a folder that runs out of room can leave a sheet short of rows while the
// library reports success. Each sheet must hold the rows given for it, in
// order, and end complete; every other part must be whole XML; every part's
// checksum must match.
QString XlsxPackageProblem(const QString& path, const QList<qint64>& rowsPerSheet);
