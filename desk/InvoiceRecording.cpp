#include "desk/InvoiceRecording.h"

#include "base/ProgramContext.h"
#include "store/Reimbursements.h"
#include "store/StoreError.h"

std::optional<InvoiceFields> InvoiceFieldsOf(const QStringList& fields)
{
    if (fields.size() < 7)
        return std::nullopt;
    return InvoiceFields{fields[2], fields[3], fields[4], fields[5], fields[6]};
}

RecordResult RecordInvoice(const ProgramContext& context, const InvoiceFields& invoice, const QString& method,
                           const QString& reimburser)
{
    try {
        if (FindReimbursement(context, invoice.code, invoice.number))
            return {RecordOutcome::AlreadyRecorded, QString()};
    } catch (const StoreError& error) {
        return {RecordOutcome::LookupFailed, error.message()};
    }
    AppendReimbursement(context, {invoice.number, invoice.code, ReimbursementTimeNow(), method, invoice.checkCode,
                                  invoice.date, invoice.amount, reimburser});
    context.log(QStringLiteral("报销成功发票信息：") + invoice.code + u'-' + invoice.number);
    return {RecordOutcome::Recorded, QString()};
}
