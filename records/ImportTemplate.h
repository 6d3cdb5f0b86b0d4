#pragma once
#include <QString>

// Writes the import template 模板.xls: one sheet whose heading row names the
// columns an import accepts. Throws ExportError when the file cannot be written.
void WriteImportTemplate(const QString& path);
