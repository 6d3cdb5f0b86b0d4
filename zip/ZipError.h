#pragma once
#include "base/AppError.h"

namespace Zip {

// A ZIP archive or one of its entries that cannot be read: no archive at all,
// damaged, encrypted, or unpacking past what the reader allows. Its message is
// in the archive's own words; a reader of a particular kind of package (a
// workbook, an invoice file) may word it again from kind() and the rest.
class ZipError : public AppError {
public:
    enum Kind { Damaged, TooLarge, Encrypted };

    ZipError(Kind kind, const QString& entry, const QString& detail, qint64 limit = 0);

    Kind kind() const { return kind_; }
    // The entry concerned; empty for the archive as a whole.
    const QString& entry() const { return entry_; }
    // What libzip says of the damage; empty for the other kinds.
    const QString& detail() const { return detail_; }
    // The bytes an entry (or all of them) may unpack to, for TooLarge.
    qint64 limit() const { return limit_; }

private:
    Kind kind_;
    QString entry_, detail_;
    qint64 limit_;
};

}  // namespace Zip
