#pragma once
#include "export/ExportWriter.h"
#include "store/ReimbursementSearch.h"

#include <QList>

struct ProgramContext;

// Every row of the search, read afresh on a connection of its own (so the
// export sees the corrections and deletions made since the search) as one
// statement streams them, with the cells of the given columns in that order.
// Throws StoreError, also from the source when a row cannot be read.
ExportRowSource SearchExportRows(
    const ProgramContext& context, const ReimbursementFilter& filter, const QList<int>& columns);
// The same rows as the text formats write them, straight from the engine's text.
ExportTextRowSource SearchExportTextRows(
    const ProgramContext& context, const ReimbursementFilter& filter, const QList<int>& columns);

// Writes the rows of the search into a file of the type (WriteExportFile);
// returns how many.
qint64 WriteSearchExport(ExportType type, const QString& path, const QStringList& titles, const ProgramContext& context,
    const ReimbursementFilter& filter, const QList<int>& columns);
