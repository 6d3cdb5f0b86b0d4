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

RecordResult RecordInvoice(const ProgramContext& context, const QString& method, const QString& number, const QString& amount,
                            const QString& date, const QString& checkCode, const QString& code,
                            const QString& reimburser)
{
    try {
        if (FindReimbursement(context, code, number))
            return {RecordOutcome::AlreadyRecorded, QString()};
    } catch (const StoreError& error) {
        return {RecordOutcome::LookupFailed, error.message()};
    }
    AppendReimbursement(context, {number, code, ReimbursementTimeNow(), method, checkCode, date, amount, reimburser});
    context.log(QStringLiteral("报销成功发票信息：") + code + u'-' + number);
    return {RecordOutcome::Recorded, QString()};
}
