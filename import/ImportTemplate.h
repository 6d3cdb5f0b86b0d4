#pragma once
#include <QString>

// Writes the import template 模板.xls: one sheet whose heading row names the
// columns an import accepts, with the columns formatted as the export's (keys
// and dates as text, so what is typed there keeps its zeros). Throws
// ExportError when the file cannot be written.
void WriteImportTemplate(const QString& path);
