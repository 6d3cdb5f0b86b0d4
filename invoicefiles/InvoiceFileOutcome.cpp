#include "invoicefiles/InvoiceFileOutcome.h"

#include "base/ProgramContext.h"
#include "desk/CommaText.h"

#include <QDir>
#include <QFileInfo>

std::optional<InvoiceFields> InvoiceOfPayload(const QString& payload)
{
    const std::optional<InvoiceFields> invoice = InvoiceFieldsOf(SplitCommaText(payload));
    if (!invoice || !HasInvoiceShape(*invoice))
        return std::nullopt;
    return invoice;
}

InvoiceFileResult RecordInvoiceFile(const ProgramContext& context, StoreSession& store, const QString& path,
                                    const InvoiceFileReading& reading, const QString& reimburser)
{
    InvoiceFileResult result;
    const std::optional<InvoiceFields> invoice =
        reading.kind == InvoiceFileReading::Kind::Payload ? InvoiceOfPayload(reading.payload) : std::nullopt;
    if (!invoice) {
        result.outcome = reading.kind == InvoiceFileReading::Kind::Unreadable     ? InvoiceFileOutcome::Unreadable
                         : reading.kind == InvoiceFileReading::Kind::NoPermission ? InvoiceFileOutcome::NoPermission
                                                                                   : InvoiceFileOutcome::NotAnInvoice;
        context.log(QStringLiteral("发票文件：") + path + QStringLiteral("，") + InvoiceFileOutcomeText(result));
        return result;
    }
    context.log(QStringLiteral("发票文件：") + path + QStringLiteral("，扫描结果：") + reading.payload);
    result.invoiceNumber = invoice->number;
    const RecordResult recorded = RecordInvoice(context, store, *invoice, ScannedMethod, reimburser);
    switch (recorded.outcome) {
    case RecordOutcome::Recorded:
        result.outcome = InvoiceFileOutcome::Recorded;
        break;
    case RecordOutcome::AlreadyRecorded:
        result.outcome = InvoiceFileOutcome::AlreadyRecorded;
        result.previous = recorded.previous;
        break;
    case RecordOutcome::LookupFailed:
        result.outcome = InvoiceFileOutcome::LookupFailed;
        result.lookupError = recorded.lookupError;
        break;
    }
    return result;
}

QString InvoiceFileOutcomeText(const InvoiceFileResult& result)
{
    switch (result.outcome) {
    case InvoiceFileOutcome::Recorded:
        return QStringLiteral("报销成功");
    case InvoiceFileOutcome::AlreadyRecorded:
        return QStringLiteral("已报销 ") + PreviousReimbursementText(result.previous);
    case InvoiceFileOutcome::NotAnInvoice:
        return QStringLiteral("不是发票");
    case InvoiceFileOutcome::Unreadable:
        return QStringLiteral("文件无法读取");
    case InvoiceFileOutcome::NoPermission:
        return QStringLiteral("文件无法读取（没有读取权限）");
    case InvoiceFileOutcome::LookupFailed:
        return QStringLiteral("查询失败");
    }
    return {};
}

QStringList InvoiceFilesIn(const QStringList& paths)
{
    static const QStringList patterns = {QStringLiteral("*.pdf"), QStringLiteral("*.png"), QStringLiteral("*.jpg"),
                                         QStringLiteral("*.jpeg")};
    QStringList files;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isDir()) {
            files.append(path);
            continue;
        }
        const QDir folder(path);
        for (const QString& name :
             folder.entryList(patterns, QDir::Files | QDir::System, QDir::Name | QDir::IgnoreCase))
            files.append(folder.filePath(name));
    }
    return files;
}
