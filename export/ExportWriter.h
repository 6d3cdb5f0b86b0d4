#pragma once
#include "export/ExportCell.h"
#include "export/ExportFormat.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Gives the next row of cells; false when there are no more rows.
using ExportRowSource = std::function<bool(QList<ExportCell>& row)>;
// Gives the next row as the text formats write it: each cell's text in UTF-8
// (blank cells empty, numbers as ExportCellText writes them), valid until the
// next call; false when there are no more rows.
using ExportTextRowSource = std::function<bool(QList<QByteArrayView>& cells)>;

// Writes the titles and then every row the source gives into a file of the
// type, replacing a file there. Throws ExportError when the file cannot be
// written; a failed export leaves no file behind. Errors of the source
// (StoreError) pass through, also leaving no file.
void WriteExportFile(ExportType type, const QString& path, const QStringList& titles, const ExportRowSource& next);

// The writers of each type, with the same contract.
void WriteTextExport(const QString& path, const QStringList& titles, const ExportRowSource& next);
void WriteTextExport(const QString& path, const QStringList& titles, const ExportTextRowSource& next);
// A row of the .csv export: every cell in double quotes (a quote inside
// doubled), separated by ";".
QString CsvExportLine(const QStringList& cells);
void WriteCsvExport(const QString& path, const QStringList& titles, const ExportRowSource& next);
void WriteCsvExport(const QString& path, const QStringList& titles, const ExportTextRowSource& next);
void WriteHtmlExport(const QString& path, const QStringList& titles, const ExportRowSource& next);
void WriteRtfExport(const QString& path, const QStringList& titles, const ExportRowSource& next);
// A sheet holds at most 65,536 rows: a longer export goes on in further sheets,
// each starting with the title row again.
void WriteXlsExport(const QString& path, const QStringList& titles, const ExportRowSource& next);
// One sheet of up to 1,048,576 rows (a longer export goes on in further sheets,
// as above), written in constant memory: the rows pass through temporary files
// in the target's folder.
void WriteXlsxExport(const QString& path, const QStringList& titles, const ExportRowSource& next);
