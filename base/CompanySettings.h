#pragma once
#include "base/ProgramContext.h"

#include <QString>

#include <optional>

// The company an installation's config.ini names, as every program reads it:
// 税号 (cut at the first ".") accepted by the rule below, and where the
// company's store lives ([数据库]). Nothing when either is refused, or when
// the file holds DatabasePassword and any user may read it; `failure` then
// holds the line for the log and the operator.
std::optional<ProgramContext> ReadCompanySettings(const ProgramPlaces& places, QString* failure = nullptr);

// The tax number as accepted, or an empty text when the rule refuses it: fewer
// than 15 GB18030 bytes, or a byte that is no text.
QString AcceptedTaxNumber(const QString& configured);
