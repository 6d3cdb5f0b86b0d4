#pragma once
#include <QString>
#include <QStringList>

#include <optional>

struct ProgramContext;

// Reimbursement method codes written to 报销方式.
inline const QString ScannedMethod = QStringLiteral("0");
inline const QString TypedMethod = QStringLiteral("1");

// Fields 2 to 6 of a scanner payload.
struct InvoiceFields {
    QString code;       // 发票代码
    QString number;     // 发票号码
    QString amount;     // 开票金额
    QString date;       // 开票日期
    QString checkCode;  // 校验码
};

// The invoice fields of a payload split into fields; nothing when it has fewer than 7.
std::optional<InvoiceFields> InvoiceFieldsOf(const QStringList& fields);

enum class RecordOutcome {
    Recorded,         // a new row was inserted
    AlreadyRecorded,  // the invoice key is stored already
    LookupFailed,     // the look-up failed; nothing was recorded
};

struct RecordResult {
    RecordOutcome outcome;
    QString lookupError;  // the database's message when the look-up failed
};

// Looks the invoice up and, when it is new, appends it with the reimburser
// and logs it. A failing look-up records nothing and is reported in the
// result; a failing insert throws StoreError to the caller.
RecordResult RecordInvoice(const ProgramContext& context, const InvoiceFields& invoice, const QString& method,
                           const QString& reimburser);
