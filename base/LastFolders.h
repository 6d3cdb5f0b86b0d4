#pragma once
#include "base/IniFile.h"

#include <QString>

// The folder each file dialog opened last, by its purpose, kept in the
// person's own settings (ProgramContext::personalSettings(), section 文件夹)
// so that the dialog opens there again next time.
namespace LastFolders {

inline const QString Section = QStringLiteral("文件夹");
// The purposes, which are the keys of the section.
inline const QString Export = QStringLiteral("导出");
inline const QString ImportTemplate = QStringLiteral("下载模板");
inline const QString ImportWorkbook = QStringLiteral("导入表格");
inline const QString InvoiceFiles = QStringLiteral("发票文件");
inline const QString InvoiceFolder = QStringLiteral("发票文件夹");

// The folder remembered for the purpose while it still exists; empty
// otherwise, so that the dialog opens where it would without one.
QString folder(const IniFile& config, const QString& purpose);
// The folder path joined with a file name proposed in it; the name alone
// when no folder is remembered.
QString proposedPath(const IniFile& config, const QString& purpose, const QString& fileName);
// Remembers the folder of a chosen file, or a chosen folder itself.
void rememberFile(const IniFile& config, const QString& purpose, const QString& chosenFile);
void rememberFolder(const IniFile& config, const QString& purpose, const QString& chosenFolder);

}  // namespace LastFolders
