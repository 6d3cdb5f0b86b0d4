#pragma once
#include "base/ProgramContext.h"

#include <QString>

#include <optional>

// The company an installation's config.ini names, as every program reads it:
// 税号 (cut at the first ".") accepted by the rule below, and where the
// company's store lives ([数据库]). Nothing when either is refused, or when
// the file holds DatabasePassword and any user may read it; `failure` then
// holds the line for the log and the operator, and `explanation` why a 税号
// that is there was refused (TaxNumberRefusal).
std::optional<ProgramContext> ReadCompanySettings(
    const ProgramPlaces& places, QString* failure = nullptr, QString* explanation = nullptr);

// The tax number as accepted, or an empty text when the rule refuses it: the
// part before the first "." must have a taxpayer number's shape, 15, 17, 18
// or 20 ASCII letters and digits.
QString AcceptedTaxNumber(const QString& configured);
// Why a configured tax number is refused, naming it and the rule; empty when
// it is accepted or nothing is configured.
QString TaxNumberRefusal(const QString& configured);
