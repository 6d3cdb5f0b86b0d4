#pragma once
#include "base/CompanySettings.h"
#include "base/ProgramContext.h"

#include <QString>

#include <optional>

// Reads 税号 from config.ini (cut at the first "."), refuses one without a
// taxpayer number's shape with a log line (and, when one is there, a second
// naming it, also left in `explanation`), carries an older installation's fpbx.mdb over and
// provisions the company folder. The context of the company when the main
// window may open, nothing otherwise; a failed migration throws LegacyError,
// a company schema that cannot be provisioned on its server (a server that
// does not answer, one that refuses) StoreError naming the server.
std::optional<ProgramContext> StartupCheck(const ProgramPlaces& places, QString* explanation = nullptr);
