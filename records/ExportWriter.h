#pragma once
#include "records/ExportCell.h"
#include "records/ExportFormat.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Gives the next row of cells; false when there are no more rows.
using ExportRowSource = std::function<bool(QList<ExportCell>& row)>;

// Writes the titles and then every row the source gives into a file of the
// type, replacing a file there. Empty text on success, else the error's text;
// a failed export leaves no file behind. Errors of the source (StoreError) pass through.
QString WriteExportFile(ExportType type, const QString& path, const QStringList& titles,
                        const ExportRowSource& next);

// The writers of each type, with the same contract.
QString WriteTextExport(const QString& path, const QStringList& titles, const ExportRowSource& next);
QString WriteCsvExport(const QString& path, const QStringList& titles, const ExportRowSource& next);
QString WriteHtmlExport(const QString& path, const QStringList& titles, const ExportRowSource& next);
QString WriteRtfExport(const QString& path, const QStringList& titles, const ExportRowSource& next);
// A sheet holds at most 65,536 rows: a longer export goes on in further sheets,
// each starting with the title row again.
QString WriteXlsExport(const QString& path, const QStringList& titles, const ExportRowSource& next);
