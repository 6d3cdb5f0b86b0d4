#include "base/ProgramContext.h"

#include "base/Log.h"

QString ProgramContext::companyFolder() const
{
    return programFolder + u'/' + taxNumber;
}

QString ProgramContext::databasePath() const
{
    return companyFolder() + QStringLiteral("/fpbx.db");
}

QString ProgramContext::reimburserListPath() const
{
    return companyFolder() + QStringLiteral("/bxr.txt");
}

QString ProgramContext::templateFolder() const
{
    return programFolder + QStringLiteral("/database");
}

QString ProgramContext::importTemplatePath() const
{
    return programFolder + QStringLiteral("/模板.xls");
}

QString ProgramContext::updaterPath() const
{
    return programFolder + u'/' + UpdaterFileName;
}

IniFile ProgramContext::config() const
{
    return IniFile(programFolder + QStringLiteral("/config.ini"));
}

void ProgramContext::log(const QString& message) const
{
    WriteLog(programFolder, message);
}

void ProgramContext::log(const QStringList& messages) const
{
    WriteLogLines(programFolder, messages);
}
