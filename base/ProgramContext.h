#pragma once
#include "base/IniFile.h"
#include "base/ProgramPlaces.h"
#include "base/StoreSettings.h"

#include <QString>

inline const QString ApplicationTitle = QStringLiteral("衡川电子发票核销软件");
// The product flag sent to the update service and handed to the updater.
inline const QString ProductFlag = QStringLiteral("16");
// The updater's file name in the program folder.
inline const QString UpdaterFileName = QStringLiteral("Update");

// Where a running program finds its files: made once at start-up and passed
// to whatever needs it. The tax number is empty until start-up has accepted
// one; every path of the company derives from these two values alone.
struct ProgramContext {
    ProgramPlaces places;
    QString taxNumber;
    StoreSettings store;  // where the company database lives

    // <data folder>/<tax number>: the company's database and reimbursers.
    QString companyFolder() const;
    QString databasePath() const;  // <company folder>/fpbx.db
    QString reimburserListPath() const;  // <company folder>/bxr.txt
    QString templateFolder() const;  // <program folder>/database
    QString importTemplatePath() const;  // <program folder>/模板.xls
    QString updaterPath() const;  // <program folder>/Update
    QString tempFolder() const;  // <data folder>/temp
    IniFile config() const;  // config.ini
    IniFile personalSettings() const;  // what this person's program remembers

    // Appends a line to the data folder's daily log.
    void log(const QString& message) const;
    void log(const QStringList& messages) const;
};
