#include "export/ExportWriter.h"

void WriteExportFile(ExportType type, const QString& path, const QStringList& titles, const ExportRowSource& next)
{
    switch (type) {
    case ExportType::Text: return WriteTextExport(path, titles, next);
    case ExportType::Csv: return WriteCsvExport(path, titles, next);
    case ExportType::Html: return WriteHtmlExport(path, titles, next);
    case ExportType::Rtf: return WriteRtfExport(path, titles, next);
    case ExportType::Excel: return WriteXlsExport(path, titles, next);
    case ExportType::Xlsx: return WriteXlsxExport(path, titles, next);
    }
}
