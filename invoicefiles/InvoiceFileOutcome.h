#pragma once
#include "invoice/InvoiceFields.h"
#include "invoicefiles/InvoiceFileData.h"
#include "store/InvoiceRecording.h"

#include <QString>

#include <optional>

class StoreSession;
struct ProgramContext;

// What reading an invoice file found.
struct InvoiceFileReading {
    enum class Kind {
        Payload,  // an invoice-shaped QR payload
        Data,  // no code, but the invoice's data written out (an OFD's attachment or tags)
        NoInvoice,  // readable, but neither a code with an invoice's payload nor an invoice's data
        Unreadable,  // damaged, encrypted, too large, neither a PDF, an OFD nor a picture, or no regular file
        TooComplex,  // a PDF whose pages take longer to draw than a file may
        NoPermission,  // a file this user may not read
        NotInvoiceFile,  // in a picked folder: by its content neither a PDF, an OFD nor a picture
    };
    Kind kind = Kind::Unreadable;
    QString payload;
    // The fields a scan would give, built from the data the file writes out.
    std::optional<InvoiceFields> fields;
    // The buyer the file names; empty when it names none.
    FileBuyer buyer;
    // What checking the file's seal found.
    FileSeal seal;

    static InvoiceFileReading of(Kind kind, const QString& payload = {})
    {
        InvoiceFileReading reading;
        reading.kind = kind;
        reading.payload = payload;
        return reading;
    }
};

// What a file came to: what reading it found, why the file itself was
// refused, and, when it was put to the store, the recording's result.
struct InvoiceFileResult {
    enum class Refusal {
        None,
        OtherBuyer,  // made out to a company other than this one: "购买方不是本公司"
        ContentMismatch,  // its code and its data name different invoices: "发票内容不一致"
        SealBroken,  // changed after it was sealed: "签章不符（文件在签章后被修改）"
    };
    InvoiceFileReading::Kind reading = InvoiceFileReading::Kind::Unreadable;
    Refusal refusal = Refusal::None;
    FileBuyer buyer;
    FileSeal seal;
    std::optional<RecordResult> recording;
    QString invoiceNumber;
    bool isRecorded() const { return recording && recording->outcome == RecordOutcome::Recorded; }
};

// Records the invoice a file holds exactly as a scan of its code (报销方式 0)
// for the reimburser: its code's payload, else the fields built from its data.
// A file whose seal does not match its parts, one whose code and data
// disagree on 发票代码, 发票号码 or 开票日期, and one whose buyer's number is not
// the company's, is refused and nothing is stored. Logs one line naming the
// file, its outcome and its seal's (签章有效, 无签章, 签章不符). A failing insert
// throws StoreError to the caller.
InvoiceFileResult RecordInvoiceFile(const ProgramContext& context, StoreSession& store, const QString& path,
    const InvoiceFileReading& reading, const QString& reimburser);

// The list's and the log's text for a result: "报销成功", "已报销 <when> <for whom>", "不是发票",
// "不是发票文件", "文件无法读取", "文件无法读取（页面过于复杂）", "文件无法读取（没有读取权限）",
// "购买方不是本公司：<name>（<number>）", "发票内容不一致", "签章不符（文件在签章后被修改）：<part>",
// "查询失败：<why>".
QString InvoiceFileOutcomeText(const InvoiceFileResult& result);
