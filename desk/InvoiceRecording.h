#pragma once
#include "store/Reimbursements.h"

#include <QString>
#include <QStringList>

#include <optional>

class StoreSession;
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

// Whether the fields look like an invoice's: 发票号码 8 or 20 digits; 发票代码
// 10 to 12 digits, or empty with a 20-digit number (fully digital invoices,
// railway and air tickets); 开票金额 a decimal number or empty; 开票日期 8 digits.
bool HasInvoiceShape(const InvoiceFields& invoice);

// Whether a number has the 20 digits of a fully digital invoice, which has no code.
bool IsFullyDigitalNumber(const QString& number);

enum class RecordOutcome {
    Recorded,         // a new row was inserted
    AlreadyRecorded,  // the invoice key is stored already
    LookupFailed,     // the database could not be reached or the look-up failed; nothing was recorded
};

struct RecordResult {
    RecordOutcome outcome;
    QString lookupError;            // the database's message when nothing could be recorded
    StoredReimbursement previous;  // when and for whom, if it was recorded already
};

// "2026-03-01 10:20 张三": when (to the minute) and for whom an invoice was recorded.
QString PreviousReimbursementText(const StoredReimbursement& previous);

// Records the invoice with the reimburser unless its key is stored already
// (one atomic statement) and logs it; when it was stored before, looks up
// when and for whom. A database that cannot be reached (a lost server
// connection that does not come back, an insert whose ending stays unknown),
// or a failing look-up, is reported in the result and never as recorded; a
// row the database refuses throws StoreError to the caller.
RecordResult RecordInvoice(const ProgramContext& context, StoreSession& store, const InvoiceFields& invoice,
                           const QString& method, const QString& reimburser);
