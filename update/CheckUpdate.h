#pragma once

class IniFile;

// Asks the update service whether a newer version than the installed one is
// offered. Silent: every failure answers false. Writes updateUrl when unset
// (and then asks nothing this run) and writes Version back.
bool CheckUpdate(const IniFile& config);
