#include "desk/InvoiceRecording.h"

#include "base/ProgramContext.h"
#include "store/Reimbursements.h"
#include "store/StoreError.h"
#include "store/StoreSession.h"

#include <QRegularExpression>

namespace {

bool matches(const QString& text, const char* pattern)
{
    return QRegularExpression(QString::fromLatin1(pattern)).match(text).hasMatch();
}

}  // namespace

std::optional<InvoiceFields> InvoiceFieldsOf(const QStringList& fields)
{
    if (fields.size() < 7)
        return std::nullopt;
    return InvoiceFields{fields[2], fields[3], fields[4], fields[5], fields[6]};
}

bool IsFullyDigitalNumber(const QString& number)
{
    return matches(number, "^[0-9]{20}$");
}

bool HasInvoiceShape(const InvoiceFields& invoice)
{
    const bool numberFits = matches(invoice.number, "^[0-9]{8}$") || IsFullyDigitalNumber(invoice.number);
    const bool codeFits =
        matches(invoice.code, "^[0-9]{10,12}$") || (invoice.code.isEmpty() && IsFullyDigitalNumber(invoice.number));
    const bool amountFits = invoice.amount.isEmpty() || matches(invoice.amount, "^-?[0-9]+(\\.[0-9]+)?$");
    return numberFits && codeFits && amountFits && matches(invoice.date, "^[0-9]{8}$");
}

QString PreviousReimbursementText(const StoredReimbursement& previous)
{
    return (previous.reimbursedAt.left(16) + u' ' + previous.reimburser).trimmed();
}

RecordResult RecordInvoice(const ProgramContext& context, StoreSession& store, const InvoiceFields& invoice,
                           const QString& method, const QString& reimburser)
{
    const ReimbursementValues values{invoice.number, invoice.code, ReimbursementTimeNow(), method,
                                     invoice.checkCode, invoice.date, invoice.amount, reimburser};
    try {
        if (store.record(values)) {
            context.log(QStringLiteral("报销成功发票信息：") + invoice.code + u'-' + invoice.number);
            return {RecordOutcome::Recorded, QString(), {}};
        }
    } catch (const StoreUnreachableError& error) {
        return {RecordOutcome::LookupFailed, error.message(), {}};
    }
    try {
        // Stored before, by this desk or another: show when and for whom.
        const std::optional<StoredReimbursement> previous = store.find(invoice.code, invoice.number);
        return {RecordOutcome::AlreadyRecorded, QString(), previous.value_or(StoredReimbursement{})};
    } catch (const StoreError& error) {
        return {RecordOutcome::LookupFailed, error.message(), {}};
    }
}
