#include "invoicefiles/InvoiceFileOutcome.h"

#include "base/ProgramContext.h"
#include "invoice/InvoicePayload.h"

#include <QDir>
#include <QFileInfo>

InvoiceFileResult RecordInvoiceFile(const ProgramContext& context, StoreSession& store, const QString& path,
                                    const InvoiceFileReading& reading, const QString& reimburser)
{
    InvoiceFileResult result;
    result.reading = reading.kind;
    const std::optional<InvoiceFields> invoice =
        reading.kind == InvoiceFileReading::Kind::Payload ? InvoiceOfPayload(reading.payload) : std::nullopt;
    if (!invoice) {
        context.log(QStringLiteral("发票文件：") + path + QStringLiteral("，") + InvoiceFileOutcomeText(result));
        return result;
    }
    context.log(QStringLiteral("发票文件：") + path + QStringLiteral("，扫描结果：") + reading.payload);
    result.invoiceNumber = invoice->number;
    result.recording = RecordInvoice(context, store, *invoice, ScannedMethod, reimburser);
    return result;
}

QString InvoiceFileOutcomeText(const InvoiceFileResult& result)
{
    if (!result.recording) {
        switch (result.reading) {
        case InvoiceFileReading::Kind::Unreadable:
            return QStringLiteral("文件无法读取");
        case InvoiceFileReading::Kind::NoPermission:
            return QStringLiteral("文件无法读取（没有读取权限）");
        default:
            return QStringLiteral("不是发票");
        }
    }
    switch (result.recording->outcome) {
    case RecordOutcome::Recorded:
        return QStringLiteral("报销成功");
    case RecordOutcome::AlreadyRecorded:
        return QStringLiteral("已报销 ") + PreviousReimbursementText(result.recording->previous);
    case RecordOutcome::NotAnInvoice:
        return QStringLiteral("不是发票");
    case RecordOutcome::LookupFailed:
        return QStringLiteral("查询失败：") + result.recording->problem;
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
