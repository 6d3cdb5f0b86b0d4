#pragma once
#include "base/ProgramContext.h"

#include <QString>

#include <optional>

// The company a program folder's config.ini names, as every program reads it:
// 税号 (cut at the first ".") accepted by the rule below, and where the
// company's store lives ([数据库]). Nothing when either is refused; `failure`
// then holds the line for the log and the operator.
std::optional<ProgramContext> ReadCompanySettings(const QString& programFolder, QString* failure = nullptr);

// The tax number as accepted, or an empty text when the rule refuses it: fewer
// than 15 GB18030 bytes, or a byte that is no text.
QString AcceptedTaxNumber(const QString& configured);
