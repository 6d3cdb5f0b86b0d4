#pragma once
#include <QString>

// Where an installation keeps its files. A staged or copied program folder
// keeps everything beside the programs. The package lays them out as Debian
// does, and says so in a layout file beside the programs (which only the
// package installs): programs in a folder only root writes, the settings in
// /etc, the company data in /var/lib, and what one person's program
// remembers in that person's configuration folder.
struct ProgramPlaces {
    QString programFolder;  // the programs, the template database, 模板.xls
    QString settingsPath;  // config.ini
    QString dataFolder;  // company folders, log/, temp/
    QString personalSettingsPath;  // the folders each file dialog opened last
    bool packaged = false;

    // Everything in the program folder.
    static ProgramPlaces besidePrograms(const QString& programFolder);
};

// The name of the layout file beside the programs.
inline const QString LayoutFileName = QStringLiteral("package-managed");

// The places of the installation whose programs are in the folder: those of
// its layout file, or beside the programs when it has none. The layout file
// names the program folder too; its other paths are taken below the same
// root, so that a package unpacked into another root is used there. A layout
// file that does not fit the folder leaves `failure` set and returns the
// places beside the programs.
ProgramPlaces FindProgramPlaces(const QString& programFolder, QString* failure);

// One person's configuration folder for the programs (~/.config/fphx).
QString PersonalFolder();
