#pragma once
#include <QChar>
#include <QDate>
#include <QString>

// The rules of typing an invoice in by hand.
namespace ManualEntry {

// The edits take digits and backspace only; every other typed character is discarded.
bool AcceptsTypedCharacter(QChar c);

// The first failing check of a submission, in order, as its message; an
// empty text when code, number and reimburser pass. The number has 8 digits,
// or 20 with a code or without one (a fully digital invoice).
QString CheckSubmission(const QString& code, const QString& number, const QString& reimburser);

// The picker's date as it is stored: yyyymmdd.
QString InvoiceDateText(const QDate& date);

inline const QString TypedAmount = QStringLiteral("0.00");

}  // namespace ManualEntry
