#pragma once
#include "export/ExportWriter.h"
#include "store/ReimbursementSearch.h"

#include <QList>

struct ProgramContext;

// Every row of the search, read afresh on a connection of its own (so the
// export sees the corrections and deletions made since the search), with the
// cells of the given columns in that order. Throws StoreError, also from the
// source when a row cannot be read.
ExportRowSource SearchExportRows(
    const ProgramContext& context, const ReimbursementFilter& filter, const QList<int>& columns);
