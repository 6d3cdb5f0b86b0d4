#pragma once
#include <QByteArray>
#include <QStringList>

namespace Xls {

// Appends the SST record (continued over CONTINUE records where it outgrows
// one record) and its EXTSST index to a workbook stream. references counts the
// LABELSST cells that use the table.
void writeSharedStrings(QByteArray& stream, const QStringList& strings, quint32 references);

}  // namespace Xls
