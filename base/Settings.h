#pragma once
#include "base/IniFile.h"

#include <QString>

// The sections and keys of config.ini (ProgramContext::config()) and their defaults.
namespace Settings {

inline const QString BasicSection = QStringLiteral("基本信息");
inline const QString TaxNumberKey = QStringLiteral("税号");

inline const QString ServerSection = QStringLiteral("SERVER");
inline const QString UpdateUrlKey = QStringLiteral("updateUrl");
inline const QString UpdateUrlNotSet = QStringLiteral("100");
inline const QString ServerKey = QStringLiteral("server");
inline const QString UpdatePublicKeyKey = QStringLiteral("updatePublicKey");

inline const QString VersionSection = QStringLiteral("版本信息");
inline const QString VersionKey = QStringLiteral("Version");
inline const QString DefaultVersion = QStringLiteral("1.0.1");

inline const QString DatabaseSection = QStringLiteral("数据库");
inline const QString DatabasePasswordKey = QStringLiteral("DatabasePassword");
inline const QString DefaultDatabasePassword = QStringLiteral("quvell3927");
inline const QString DatabaseTypeKey = QStringLiteral("Type");
inline const QString DatabaseTypeSqlite = QStringLiteral("sqlite");
inline const QString DatabaseTypePostgresql = QStringLiteral("postgresql");
inline const QString DatabaseHostKey = QStringLiteral("Host");
inline const QString DatabasePortKey = QStringLiteral("Port");
inline const QString DatabaseNameKey = QStringLiteral("Name");
inline const QString DatabaseUserKey = QStringLiteral("User");
inline const QString DatabaseSslModeKey = QStringLiteral("SslMode");

// Built-in base address of the update service, written to updateUrl when unset.
inline const QString DefaultUpdateUrl = QStringLiteral("http://127.0.0.1:18016/fphx");

// Reads updateUrl; when it is "100" or empty, writes its default and returns
// an empty text (not set for this run). The default is the built-in address,
// or an empty text beside a layout file (ProgramPlaces), where the package
// manager updates the programs.
QString TakeUpdateUrl(const IniFile& config);

// Reads Version (default "1.0.1") and writes the value read back.
QString TakeVersion(const IniFile& config);

}  // namespace Settings
