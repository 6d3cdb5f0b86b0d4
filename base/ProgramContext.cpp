/*
 * Derives each path from the places and the tax number at the moment of the call, so nothing here
 * has to be kept up to date when the tax number is set. The log calls pass on the data folder.
 */
#include "base/ProgramContext.h"

#include "base/Log.h"

QString ProgramContext::companyFolder() const
{
    // The tax number must be set first: while it is empty, this is the data folder itself with a
    // trailing slash.
    return places.dataFolder + u'/' + taxNumber;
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
    return places.programFolder + QStringLiteral("/database");
}

QString ProgramContext::importTemplatePath() const
{
    return places.programFolder + QStringLiteral("/模板.xls");
}

QString ProgramContext::updaterPath() const
{
    return places.programFolder + u'/' + UpdaterFileName;
}

QString ProgramContext::tempFolder() const
{
    return places.dataFolder + QStringLiteral("/temp");
}

IniFile ProgramContext::config() const
{
    // An IniFile holds just the path, so making one per call costs little.
    return IniFile(places.settingsPath);
}

IniFile ProgramContext::personalSettings() const
{
    return IniFile(places.personalSettingsPath);
}

void ProgramContext::log(const QString& message) const
{
    WriteLog(places.dataFolder, message);
}

void ProgramContext::log(const QStringList& messages) const
{
    WriteLogLines(places.dataFolder, messages);
}
