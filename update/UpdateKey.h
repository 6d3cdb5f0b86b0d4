#pragma once
#include "base/IniFile.h"

#include <QString>

// The vendor's minisign public key built into the programs (the CMake option
// FPHX_UPDATE_PUBLIC_KEY); empty unless the build set one.
QString BuiltInUpdatePublicKey();

// The key update packages must be signed with: SERVER/updatePublicKey of
// config.ini, or the built-in key when that is empty. Empty when neither is set.
QString UpdatePublicKey(const IniFile& config, const QString& builtIn = BuiltInUpdatePublicKey());

// True when the text has the form of a minisign public key (the base64 key
// line of a .pub file), so that a package could be checked with it.
bool IsUsablePublicKey(const QString& key);
