#include "desk/InvoiceRecording.h"

#include "app/Dialogs.h"
#include "app/Log.h"
#include "app/ProcessValues.h"
#include "store/Reimbursements.h"
#include "store/StoreError.h"

namespace {
const QString ErrorCaption = QStringLiteral("出现异常");
}

std::optional<InvoiceFields> InvoiceFieldsOf(const QStringList& fields)
{
    if (fields.size() < 7)
        return std::nullopt;
    return InvoiceFields{fields[2], fields[3], fields[4], fields[5], fields[6]};
}

RecordOutcome RecordInvoice(const QString& method, const QString& number, const QString& amount,
                            const QString& date, const QString& checkCode, const QString& code,
                            const QString& reimburser)
{
    try {
        if (FindReimbursement(code, number))
            return RecordOutcome::AlreadyRecorded;
    } catch (const StoreError& error) {
        Dialogs::current().message(nullptr, error.message(), ErrorCaption, QMessageBox::Information);
        return RecordOutcome::LookupFailed;
    }
    AppendReimbursement({number, code, ReimbursementTimeNow(), method, checkCode, date, amount, reimburser});
    WriteLog(ProgramFolder, QStringLiteral("报销成功发票信息：") + code + u'-' + number);
    return RecordOutcome::Recorded;
}

QString DeskCountRecords(QWidget* owner)
{
    try {
        return CountRecords();
    } catch (const StoreError& error) {
        Dialogs::current().message(owner, error.message(), ErrorCaption, QMessageBox::Information);
        WriteLog(ProgramFolder, QStringLiteral("获取扫描总数异常：") + error.message());
        return QStringLiteral("0");
    }
}
