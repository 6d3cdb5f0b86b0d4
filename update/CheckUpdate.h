#pragma once
#include <QString>

class IniFile;

// What the desk's update check found.
struct UpdateCheck {
    bool newer = false;  // the service offers a version newer than the installed one
    QString offeredVersion;  // the version the service offers, when newer
    bool verifiable = false;  // a public key is known to check that version's package with

    // Update is started only for a package it will be able to check.
    bool handOver() const { return newer && verifiable; }
    // A newer version that no key can check: the desk opens and logs it.
    bool unverifiable() const { return newer && !verifiable; }
};

// Asks the update service whether a newer version than the installed one is
// offered. Silent: every failure finds nothing newer. Writes updateUrl when
// unset (and then asks nothing this run) and writes Version back.
UpdateCheck CheckUpdate(const IniFile& config);

// The desk's log line for a newer version that cannot be verified.
QString UnverifiableUpdateLogLine(const QString& offeredVersion);
