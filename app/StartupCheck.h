#pragma once
#include <QString>

// Reads 税号 from config.ini (cut at the first "."), refuses one shorter than
// 15 bytes with a log line, and provisions the company folder. Sets
// ProgramFolder and TaxNumber. True when the main window may open.
bool StartupCheck();

// The tax number as accepted, or an empty text when the rule refuses it.
QString AcceptedTaxNumber(const QString& configured);
