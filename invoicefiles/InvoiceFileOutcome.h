#pragma once
#include "invoice/InvoiceFields.h"
#include "invoice/InvoiceRecording.h"

#include <QString>
#include <QStringList>

#include <optional>

class StoreSession;
struct ProgramContext;

// What reading an invoice file found.
struct InvoiceFileReading {
    enum class Kind {
        Payload,     // an invoice-shaped QR payload
        NoInvoice,   // readable, but no QR code with an invoice's payload
        Unreadable,  // damaged, encrypted, too large, neither a PDF nor a picture, or no regular file
        NoPermission,  // a file this user may not read
    };
    Kind kind = Kind::Unreadable;
    QString payload;
};

// What a file came to: what reading it found and, when it held an invoice's
// payload, the recording's result.
struct InvoiceFileResult {
    InvoiceFileReading::Kind reading = InvoiceFileReading::Kind::Unreadable;
    std::optional<RecordResult> recording;
    QString invoiceNumber;
    bool isRecorded() const { return recording && recording->outcome == RecordOutcome::Recorded; }
};

// Records what was read from a file exactly as a scan of the same payload
// (报销方式 0) for the reimburser, with a log line naming the file. A failing
// insert throws StoreError to the caller.
InvoiceFileResult RecordInvoiceFile(const ProgramContext& context, StoreSession& store, const QString& path,
                                    const InvoiceFileReading& reading, const QString& reimburser);

// The list's text for a result: "报销成功", "已报销 <when> <for whom>", "不是发票", "文件无法读取",
// "文件无法读取（没有读取权限）", "查询失败：<why>".
QString InvoiceFileOutcomeText(const InvoiceFileResult& result);

// The files to read for paths the operator chose or dropped: a file as it
// is, a folder's PDFs and pictures (not its subfolders) in name order, each
// named so whatever it is (a FIFO, an unreadable file, a link to nowhere),
// so that every one of them is listed with its outcome.
QStringList InvoiceFilesIn(const QStringList& paths);
