#include "store/InvoiceRecording.h"

#include "base/ProgramContext.h"
#include "invoice/InvoiceKey.h"
#include "store/Reimbursements.h"
#include "store/StoreError.h"
#include "store/StoreSession.h"

QString PreviousReimbursementText(const StoredReimbursement& previous)
{
    return (previous.reimbursedAt.left(16) + u' ' + previous.reimburser).trimmed();
}

RecordResult RecordInvoice(const ProgramContext& context, StoreSession& store, const InvoiceFields& invoice,
    const QString& method, const QString& reimburser)
{
    const KeyCheck check = CheckInvoiceKey(invoice.code, invoice.number);
    if (!check.key)
        throw StoreError(check.problem);
    const InvoiceKey& key = *check.key;
    const ReimbursementValues values {key.number, key.code, ReimbursementTimeNow(), method, invoice.checkCode,
        invoice.date, invoice.amount, reimburser};
    try {
        if (store.record(values)) {
            context.log(QStringLiteral("报销成功发票信息：") + key.code + u'-' + key.number);
            return {RecordOutcome::Recorded, QString(), {}};
        }
    } catch (const StoreOutcomeUnknownError& error) {
        context.log(
            QStringLiteral("报销未能确认：") + key.code + u'-' + key.number + QStringLiteral("，") + error.message());
        return {RecordOutcome::Unconfirmed, error.message(), {}};
    } catch (const StoreUnreachableError& error) {
        return {RecordOutcome::LookupFailed, error.message(), {}};
    }
    try {
        // Stored before, by this desk or another: show when and for whom.
        const StoredReimbursement previous = store.find(key.code, key.number).value_or(StoredReimbursement {});
        if (store.isOwnUnconfirmedRecording(key.code, key.number, previous)) {
            context.log(QStringLiteral("报销成功发票信息：") + key.code + u'-' + key.number + QStringLiteral("（") +
                previous.reimbursedAt + QStringLiteral(" 已记录，当时未能确认）"));
            return {RecordOutcome::Recorded, QString(), previous};
        }
        context.log(QStringLiteral("已报销发票信息：") + key.code + u'-' + key.number + QStringLiteral("（") +
            PreviousReimbursementText(previous) + QStringLiteral("）"));
        return {RecordOutcome::AlreadyRecorded, QString(), previous};
    } catch (const StoreError& error) {
        return {RecordOutcome::LookupFailed, error.message(), {}};
    }
}
