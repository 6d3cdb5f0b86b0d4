#pragma once
#include <QString>

#include <optional>

// How many digits each part of a key has.
namespace KeyDigits {
constexpr int CodeMin = 10;
constexpr int CodeMax = 12;
constexpr int Number = 8;
constexpr int FullyDigitalNumber = 20;  // the longest number
}  // namespace KeyDigits

// The invoice key (发票代码, 发票号码) as every door into the store takes it.
struct InvoiceKey {
    QString code;  // 发票代码: 10 to 12 digits, or empty for a fully digital invoice
    QString number;  // 发票号码: 8 digits, or 20 for a fully digital invoice
};

// Where a key was written, which decides how it is read.
enum class KeySource {
    Entered,  // scanned, typed, read from a file or from another store: taken as written
    Workbook,  // a workbook cell: short numbers get their leading zeros back, and a
               // number cell's lost digits are named
};

// The part of a key that was refused.
enum class KeyField { None, Code, Number };

// A key, or why the texts are none.
struct KeyCheck {
    std::optional<InvoiceKey> key;
    QString problem;  // names the column and the value as written: 发票号码“#N/A”不是…
    KeyField failed = KeyField::None;
};

// The text without surrounding white space (full-width and non-breaking
// spaces too), with full-width digits made ASCII.
QString NormalizedKeyText(const QString& text);

// The key of two texts: normalised, then checked against an invoice's shape
// (发票号码 8 or 20 digits; 发票代码 10 to 12 digits, or empty with a 20-digit
// number). Anything else is refused with the reason.
KeyCheck CheckInvoiceKey(const QString& code, const QString& number, KeySource source = KeySource::Entered);

// Whether a number has the 20 digits of a fully digital invoice, which has no code.
bool IsFullyDigitalNumber(const QString& number);
// Whether a code has an invoice code's 10 to 12 digits.
bool IsInvoiceCode(const QString& code);
