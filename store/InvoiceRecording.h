#pragma once
#include "invoice/InvoiceFields.h"
#include "store/Reimbursements.h"

#include <QString>

class StoreSession;
struct ProgramContext;

// Reimbursement method codes written to 报销方式.
inline const QString ScannedMethod = QStringLiteral("0");
inline const QString TypedMethod = QStringLiteral("1");
inline const QString ImportedMethod = QStringLiteral("2");

enum class RecordOutcome {
    Recorded,  // a new row was inserted
    AlreadyRecorded,  // the invoice key is stored already
    LookupFailed,  // the database could not be reached or the look-up failed; nothing was recorded
    Unconfirmed,  // the insert's commit went unanswered: it may be stored or not, a rescan tells
};

struct RecordResult {
    RecordOutcome outcome;
    QString problem;  // the database's message when nothing could be recorded
    // When and for whom, if it was recorded already; with Recorded, the row an
    // earlier unconfirmed scan of this desk stored.
    StoredReimbursement previous;
};

// "2026-03-01 10:20 张三": when (to the minute) and for whom an invoice was recorded.
QString PreviousReimbursementText(const StoredReimbursement& previous);

// Records the invoice with the reimburser unless its key is stored already
// (one atomic statement) and logs it; when it was stored before, looks up
// when and for whom. The key goes through the key rule first, so the same
// invoice written with blanks or full-width digits is the same invoice; the
// callers pass only keys the rule takes (ShapedInvoice, manual entry's
// checks), and a key it refuses throws StoreError with the reason. A
// database that cannot be reached (a lost server connection that does not
// come back, an insert whose ending stays unknown), or a failing look-up, is
// reported in the result and never as recorded; a row the database refuses
// throws StoreError to the caller.
RecordResult RecordInvoice(const ProgramContext& context, StoreSession& store, const InvoiceFields& invoice,
    const QString& method, const QString& reimburser);
