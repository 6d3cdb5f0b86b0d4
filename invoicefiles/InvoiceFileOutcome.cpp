#include "invoicefiles/InvoiceFileOutcome.h"

#include "base/ProgramContext.h"
#include "invoice/InvoiceKey.h"
#include "invoice/InvoicePayload.h"

namespace {

using Kind = InvoiceFileReading::Kind;
using Refusal = InvoiceFileResult::Refusal;

// Whether the code's invoice and the one the data writes out differ in what
// the data states of their key and date.
bool disagree(const InvoiceFields& code, const InvoiceFields& data)
{
    const auto differs = [](const QString& fromCode, const QString& fromData) {
        return !fromData.isEmpty() && NormalizedKeyText(fromCode) != NormalizedKeyText(fromData);
    };
    return NormalizedKeyText(code.number) != NormalizedKeyText(data.number) || differs(code.code, data.code) ||
        differs(code.date, data.date);
}

QString readingDetail(const InvoiceFileReading& reading, const InvoiceFields& invoice)
{
    if (reading.kind == Kind::Payload)
        return QStringLiteral("，扫描结果：") + reading.payload;
    return QStringLiteral("，发票数据：%1,%2,%3,%4,%5")
        .arg(invoice.code, invoice.number, invoice.amount, invoice.date, invoice.checkCode);
}

QString sealText(const FileSeal& seal)
{
    switch (seal.state) {
    case FileSeal::State::None: return QStringLiteral("，无签章");
    case FileSeal::State::Valid: return QStringLiteral("，签章有效");
    case FileSeal::State::Unchecked: return QStringLiteral("，签章未核验：") + seal.part;
    case FileSeal::State::Broken: break;
    }
    return {};  // the outcome says it
}

}  // namespace

InvoiceFileResult RecordInvoiceFile(const ProgramContext& context, StoreSession& store, const QString& path,
    const InvoiceFileReading& reading, const QString& reimburser)
{
    InvoiceFileResult result;
    result.reading = reading.kind;
    result.buyer = reading.buyer;
    result.seal = reading.seal;
    const std::optional<InvoiceFields> fromCode =
        reading.kind == Kind::Payload ? InvoiceOfPayload(reading.payload) : std::nullopt;
    const std::optional<InvoiceFields> fromData =
        reading.fields && (reading.kind == Kind::Payload || reading.kind == Kind::Data) ? ShapedInvoice(*reading.fields)
                                                                                        : std::nullopt;
    const std::optional<InvoiceFields> invoice = fromCode ? fromCode : fromData;
    const QString line = QStringLiteral("发票文件：") + path + QStringLiteral("，");
    if (reading.seal.state == FileSeal::State::Broken)
        result.refusal = Refusal::SealBroken;
    if (!invoice || result.refusal == Refusal::SealBroken) {
        context.log(line + InvoiceFileOutcomeText(result) + sealText(reading.seal));
        return result;
    }
    result.invoiceNumber = invoice->number;
    if (fromCode && reading.fields && disagree(*fromCode, *reading.fields))
        result.refusal = Refusal::ContentMismatch;
    else if (IsOtherCompany(reading.buyer, context.taxNumber))
        result.refusal = Refusal::OtherBuyer;
    else
        result.recording = RecordInvoice(context, store, *invoice, ScannedMethod, reimburser);
    context.log(line + InvoiceFileOutcomeText(result) + sealText(reading.seal) + readingDetail(reading, *invoice));
    return result;
}

QString InvoiceFileOutcomeText(const InvoiceFileResult& result)
{
    if (result.refusal == Refusal::SealBroken)
        return QStringLiteral("签章不符（文件在签章后被修改）：") + result.seal.part;
    if (result.refusal == Refusal::ContentMismatch)
        return QStringLiteral("发票内容不一致");
    if (result.refusal == Refusal::OtherBuyer) {
        const QString number = QStringLiteral("（") + result.buyer.taxNumber + QStringLiteral("）");
        return QStringLiteral("购买方不是本公司：") + result.buyer.name + number;
    }
    if (!result.recording) {
        switch (result.reading) {
        case Kind::Unreadable: return QStringLiteral("文件无法读取");
        case Kind::TooComplex: return QStringLiteral("文件无法读取（页面过于复杂）");
        case Kind::NoPermission: return QStringLiteral("文件无法读取（没有读取权限）");
        case Kind::NotInvoiceFile: return QStringLiteral("不是发票文件");
        default: return QStringLiteral("不是发票");
        }
    }
    switch (result.recording->outcome) {
    case RecordOutcome::Recorded: return QStringLiteral("报销成功");
    case RecordOutcome::AlreadyRecorded:
        return QStringLiteral("已报销 ") + PreviousReimbursementText(result.recording->previous);
    case RecordOutcome::LookupFailed: return QStringLiteral("查询失败：") + result.recording->problem;
    case RecordOutcome::Unconfirmed: return result.recording->problem;
    }
    return {};
}
